#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace platform {

// The three kinds of value the preference store holds. The order matches PreferenceValue's
// alternatives, so a value's index() is its type.
enum class PreferenceType { Int, Float, Text };

using PreferenceValue = std::variant<int, float, std::string>;

inline PreferenceType typeOf(const PreferenceValue& value) {
    return static_cast<PreferenceType>(value.index());
}

// "int", "float", "text": the names the store file and the headless summary use.
std::string_view typeName(PreferenceType type);

// One key of the store with its value, as listed for the headless runner's summary.
struct PreferenceEntry {
    std::string key;
    PreferenceValue value;

    PreferenceType type() const { return typeOf(value); }
    bool operator==(const PreferenceEntry&) const = default;
};

} // namespace platform
