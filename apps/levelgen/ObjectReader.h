/*
 * Gives checked access to parsed JSON: the getters look a key up through find, test the value and
 * write the caller's variable when the test passes, so a default set beforehand survives a missing
 * or wrong value. Problems are appended to a shared list instead of thrown, which lets one run
 * report many of them. The keys asked for are remembered and compared with those present in the
 * destructor, so a check is complete once the reader has gone out of scope.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "TrackLimits.h"
#include "platform/math/Vec3.h"

namespace levelgen {

// %g keeps six significant digits and drops trailing zeros: 2.50 gives "2.5", 1234567 gives
// "1.23457e+06".
inline std::string formatted(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Reads one JSON object of the description, noting every problem under its path and every
// key it does not know (a misspelt key would otherwise be silently ignored).
class ObjectReader {
public:
    using Json = nlohmann::json;

    ObjectReader(const Json& json, std::string path, std::vector<std::string>& errors)
        : json_(json), path_(std::move(path)), errors_(errors) {
        // After this error find returns null for each key, so required keys are noted as missing
        // too.
        if (!json_.is_object()) {
            fail("", "expected an object");
        }
    }
    // Unknown keys are reported at scope end, so a caller that compares error counts must close
    // the reader's scope first, as ScriptValues::resolvePlace does.
    ~ObjectReader() {
        if (!json_.is_object()) {
            return;
        }
        for (const auto& [key, value] : json_.items()) {
            if (!known_.contains(key)) {
                fail(key, "unknown key");
            }
        }
    }
    // A copy would run the destructor's check again and report the same unknown keys twice.
    ObjectReader(const ObjectReader&) = delete;
    ObjectReader& operator=(const ObjectReader&) = delete;

    // The key becomes known even when it is absent or wrong. An explicit null counts as present,
    // so the getters complain about its type, not that it is missing.
    const Json* find(const std::string& key, bool required) {
        known_.insert(key);
        if (!json_.is_object() || !json_.contains(key)) {
            if (required) {
                fail(key, "missing");
            }
            return nullptr;
        }
        return &json_[key];
    }

    void text(const std::string& key, std::string& out, bool required) {
        if (const Json* value = find(key, required)) {
            if (value->is_string() && !value->get<std::string>().empty()) {
                out = value->get<std::string>();
            } else {
                fail(key, "expected a non-empty text");
            }
        }
    }

    // The order of the tests means VALID sees finite numbers only. For an integral T, 3.0 is
    // refused because it was parsed as floating point. Just the upper limit of T is tested here,
    // so VALID must keep out values below T's range.
    template <class T>
    void number(const std::string& key, T& out, bool required, const std::function<bool(double)>& valid,
                const std::string& what) {
        if (const Json* value = find(key, required)) {
            if (!value->is_number() || !std::isfinite(value->get<double>()) || !valid(value->get<double>())) {
                fail(key, "expected " + what);
            } else if constexpr (std::is_integral_v<T>) {
                if (!value->is_number_integer() || value->get<double>() > std::numeric_limits<T>::max()) {
                    fail(key, "expected " + what);
                } else {
                    out = value->get<T>();
                }
            } else {
                out = value->get<T>();
            }
        }
    }

    void boolean(const std::string& key, bool& out) {
        if (const Json* value = find(key, false)) {
            if (value->is_boolean()) {
                out = value->get<bool>();
            } else {
                fail(key, "expected true or false");
            }
        }
    }

    // Takes a value already looked up; KEY serves for the error path alone. OUT is set as a whole
    // or left as it was, and the bound is tested as a double before narrowing to float.
    void vector(const Json& value, const std::string& key, platform::Vec3& out) {
        const auto component = [](const Json& v) {
            return v.is_number() && std::abs(v.get<double>()) <= kMaxVectorComponent;
        };
        if (!value.is_array() || value.size() != 3 || !std::all_of(value.begin(), value.end(), component)) {
            fail(key, "expected [x, y, z], each from -" + formatted(kMaxVectorComponent) + " to " +
                          formatted(kMaxVectorComponent));
            return;
        }
        out = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
    }

    void vector(const std::string& key, platform::Vec3& out) {
        if (const Json* value = find(key, false)) {
            vector(*value, key, out);
        }
    }

    std::vector<std::string>& errors() { return errors_; }
    std::string childPath(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

    // With the path "track", the key "speed" gives "track.speed: missing"; an empty key blames the
    // object itself.
    void fail(const std::string& key, const std::string& message) {
        const std::string where = key.empty() ? path_ : childPath(key);
        errors_.push_back((where.empty() ? "" : where + ": ") + message);
    }

private:
    // Held by reference and still read in the destructor, so the JSON must outlive the reader.
    const Json& json_;
    std::string path_;
    std::vector<std::string>& errors_;
    std::set<std::string> known_;
};

inline const auto positive = [](double v) { return v > 0; };
inline const auto notNegative = [](double v) { return v >= 0; };

// The bounded number of a description, LOW to HIGH (both included), for ObjectReader::number.
inline std::function<bool(double)> within(double low, double high) {
    // Captured by value, since the returned function outlives the parameters.
    return [low, high](double v) { return v >= low && v <= high; };
}
// Above LOW, at most HIGH.
inline std::function<bool(double)> above(double low, double high) {
    return [low, high](double v) { return v > low && v <= high; };
}

// The list under KEY, if any; READ takes each entry with its key ("diamonds[2]").
inline void readList(ObjectReader& reader, const std::string& key,
                     const std::function<void(const nlohmann::json&, const std::string&)>& read) {
    const nlohmann::json* list = reader.find(key, false);
    if (!list) {
        return;
    }
    if (!list->is_array()) {
        reader.fail(key, "expected an array");
        return;
    }
    // With the reader's path "track", the third diamond arrives as "track.diamonds[2]". That is a
    // full path, fit for a nested ObjectReader; passing it to this reader's fail would put "track"
    // in front again.
    for (std::size_t i = 0; i < list->size(); ++i) {
        read((*list)[i], reader.childPath(key) + "[" + std::to_string(i) + "]");
    }
}

} // namespace levelgen
