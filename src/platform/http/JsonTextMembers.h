#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The text members NAMES of a JSON object answer, in that order; nothing when BODY is not a
// JSON object or any of them is missing or not a text.
std::optional<std::vector<std::string>> readJsonTextMembers(std::string_view body,
                                                            std::span<const char* const> names);

} // namespace platform
