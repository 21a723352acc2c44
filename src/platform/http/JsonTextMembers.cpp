/*
 * Parses the body once and collects the named texts, giving up at the first that does not fit.
 */
#include "platform/http/JsonTextMembers.h"

#include <nlohmann/json.hpp>

namespace platform {

std::optional<std::vector<std::string>> readJsonTextMembers(std::string_view body,
                                                            std::span<const char* const> names) {
    // With exceptions off, malformed text yields a discarded value, which is not an object and so
    // fails the check below.
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    std::vector<std::string> members;
    members.reserve(names.size());
    for (const char* name : names) {
        const auto member = json.find(name);
        if (member == json.end() || !member->is_string()) {
            return std::nullopt;
        }
        members.push_back(member->get<std::string>());
    }
    return members;
}

} // namespace platform
