#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

// Level data echoed into a message: control characters escaped, and anything longer than a
// short prefix cut, with "..." and its full length, so one huge value cannot flood a report.
std::string shortText(std::string_view text);
std::string shortJson(const nlohmann::json& value);

} // namespace platform
