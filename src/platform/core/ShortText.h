#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

// Level data echoed into a message: anything longer than a short prefix is cut, with "..."
// and its full size, so one huge value cannot flood a report.
// Text as it is, control characters escaped: "aaaa... (10000000 bytes)".
std::string shortText(std::string_view text);
// A value as compact JSON; a long one is cut with the size of the string, array or object.
// Costs no more than the prefix, however large or deep the value.
std::string shortJson(const nlohmann::json& value);

} // namespace platform
