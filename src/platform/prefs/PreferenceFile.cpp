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
    std::visit([&](const auto& v) { item["value"] = v; }, value);
    return item;
}

std::optional<PreferenceValue> decodeInt(const Json& value) {
    constexpr auto intMax = std::numeric_limits<int>::max();
    constexpr auto intMin = std::numeric_limits<int>::min();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number > std::uint64_t{intMax} ? std::nullopt
                                              : std::optional<PreferenceValue>{static_cast<int>(number)};
    }
    if (!value.is_number_integer()) {
        return std::nullopt;
    }
    const auto number = value.get<std::int64_t>();
    if (number < intMin || number > intMax) {
        return std::nullopt;
    }
    return PreferenceValue{static_cast<int>(number)};
}

std::optional<PreferenceValue> decodeFloat(const Json& value) {
    if (!value.is_number()) {
        return std::nullopt;
    }
    const auto number = value.get<double>();
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return PreferenceValue{static_cast<float>(number)};
}

std::optional<PreferenceValue> decodeValue(const Json& item) {
    if (!item.is_object() || !item.contains("type") || !item.contains("value") || !item["type"].is_string()) {
        return std::nullopt;
    }
    const auto& type = item["type"].get_ref<const std::string&>();
    const auto& value = item["value"];
    if (type == typeName(PreferenceType::Int)) {
        return decodeInt(value);
    }
    if (type == typeName(PreferenceType::Float)) {
        return decodeFloat(value);
    }
    if (type == typeName(PreferenceType::Text) && value.is_string()) {
        return PreferenceValue{value.get<std::string>()};
    }
    return std::nullopt;
}

} // namespace

std::string encodePreferences(const PreferenceMap& entries) {
    Json items = Json::object();
    for (const auto& [key, value] : entries) {
        items[key] = encodeValue(value);
    }
    const Json file = {{"format", currentFormat}, {"entries", std::move(items)}};
    return file.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<PreferenceMap> decodePreferences(std::string_view text, std::string& reason) {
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
    if (file.at("format") != currentFormat) {
        reason = "unknown format";
        return std::nullopt;
    }
    if (!file.at("entries").is_object()) {
        reason = "entries are not an object";
        return std::nullopt;
    }
    PreferenceMap entries;
    for (const auto& [key, item] : file.at("entries").items()) {
        auto value = decodeValue(item);
        if (!value) {
            reason = "bad entry for key \"" + key + "\"";
            return std::nullopt;
        }
        entries.emplace(key, std::move(*value));
    }
    return entries;
}

} // namespace platform
