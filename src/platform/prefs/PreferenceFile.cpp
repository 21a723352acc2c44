/*
 * Converts between the preference map and its JSON text. Encoding wraps each value with its type
 * name and puts the items under a format number. Decoding checks that outer frame first and gives
 * up on the whole text if it is wrong; after that each entry is judged alone, so one bad entry
 * does not cost the others. Rejected entries are written out again in the same frame, which makes
 * them a file the same decoder can open.
 */
#include "platform/prefs/PreferenceFile.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace platform {
namespace {

constexpr int currentFormat = 1;

using Json = nlohmann::json;

Json encodeValue(const PreferenceValue& value) {
    Json item;
    item["type"] = typeName(typeOf(value));
    // JSON numbers are held as double, so the float 0.1 is written as 0.10000000149011612 and
    // narrows back to the same float.
    std::visit([&](const auto& v) { item["value"] = v; }, value);
    return item;
}

// A value or, when it holds none the store keeps, why not.
struct Decoded {
    // When this is empty, the reason says why; on success the reason stays empty.
    std::optional<PreferenceValue> value;
    std::string reason;
};

Decoded rejected(std::string reason) { return {std::nullopt, std::move(reason)}; }

// A whole number written with a fraction part of zero (100.0) is still that number.
Decoded decodeInt(const Json& value) {
    constexpr auto intMax = std::numeric_limits<int>::max();
    constexpr auto intMin = std::numeric_limits<int>::min();
    const char* outOfRange = "an int value that is not a whole number in the int range";
    // Must come before the signed test, which is true for unsigned numbers as well:
    // 18446744073709551615 read as a signed 64-bit number would become -1 and pass the range
    // check.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number > std::uint64_t{intMax} ? rejected(outOfRange) : Decoded{static_cast<int>(number), {}};
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        return number < intMin || number > intMax ? rejected(outOfRange) : Decoded{static_cast<int>(number), {}};
    }
    if (value.is_number_float()) {
        const auto number = value.get<double>();
        // 100.0 passes and 2.5 fails the trunc comparison. A double holds both int limits exactly,
        // so the range check is exact, and it has to precede the cast, which is undefined out of
        // range.
        const bool whole = std::isfinite(number) && number == std::trunc(number) && number >= intMin && number <= intMax;
        return whole ? Decoded{static_cast<int>(number), {}} : rejected(outOfRange);
    }
    return rejected("an int value that is not a number");
}

// Whole numbers are accepted too, so a value of 3 typed as float decodes to 3.0.
Decoded decodeFloat(const Json& value) {
    if (!value.is_number()) {
        return rejected("a float value that is not a number");
    }
    const auto number = value.get<double>();
    // Tested while still a double: 1e39 is finite there but beyond the largest float, about
    // 3.4e38.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        return rejected("a float value out of the float range");
    }
    return {static_cast<float>(number), {}};
}

// Reasons never quote the type either: a damaged file may hold anything there.
Decoded decodeValue(const Json& item) {
    // The order matters: operator[] on a const object requires the key to exist, so both contains
    // tests come before the first lookup.
    if (!item.is_object() || !item.contains("type") || !item.contains("value") || !item["type"].is_string()) {
        return rejected("not an object with a type and a value");
    }
    const auto& type = item["type"].get_ref<const std::string&>();
    const auto& value = item["value"];
    if (type == typeName(PreferenceType::Int)) {
        return decodeInt(value);
    }
    if (type == typeName(PreferenceType::Float)) {
        return decodeFloat(value);
    }
    if (type == typeName(PreferenceType::Text)) {
        return value.is_string() ? Decoded{value.get<std::string>(), {}} : rejected("a text value that is not a text");
    }
    return rejected("a type the store does not keep");
}

Json fileOf(Json entries) { return {{"format", currentFormat}, {"entries", std::move(entries)}}; }

// Without the replace handler, dump throws on text that is not valid UTF-8.
std::string textOf(const Json& file) { return file.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"; }

} // namespace

std::string encodePreferences(const PreferenceMap& entries) {
    // Starts as an object so that an empty map gives {} and not null, which decodePreferences
    // would refuse.
    Json items = Json::object();
    for (const auto& [key, value] : entries) {
        items[key] = encodeValue(value);
    }
    return textOf(fileOf(std::move(items)));
}

std::optional<DecodedPreferences> decodePreferences(std::string_view text, std::string& reason) {
    // nlohmann's own parse messages quote the bytes read, so they never reach the reason.
    const Json file = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (file.is_discarded()) {
        reason = "not valid JSON";
        return std::nullopt;
    }
    if (!file.is_object() || !file.contains("format") || !file.contains("entries")) {
        reason = "not a preference file";
        return std::nullopt;
    }
    // Another format number rejects the whole text, before any entry is looked at.
    if (file.at("format") != currentFormat) {
        reason = "unknown format";
        return std::nullopt;
    }
    if (!file.at("entries").is_object()) {
        reason = "entries are not an object";
        return std::nullopt;
    }
    DecodedPreferences decoded;
    Json rejectedItems = Json::object();
    for (const auto& [key, item] : file.at("entries").items()) {
        auto value = decodeValue(item);
        if (value.value) {
            decoded.entries.emplace(key, std::move(*value.value));
        } else {
            decoded.rejected.push_back({key, std::move(value.reason)});
            // The item is copied as parsed, so even a type this code does not know survives in the
            // rejected file.
            rejectedItems[key] = item;
        }
    }
    if (!decoded.rejected.empty()) {
        decoded.rejectedFile = textOf(fileOf(std::move(rejectedItems)));
    }
    return decoded;
}

} // namespace platform
