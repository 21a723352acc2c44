#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

// Parses level data (scenes, templates, the build list) from outside the game. Unlike a plain
// parse it never throws and never builds a value nested deeper than kMaxDepth: the loader,
// the destructor and dump() all walk values recursively, so a file of a million brackets
// would otherwise overflow the stack. A number beyond double range is an error, not infinity.
class BoundedJsonParser {
public:
    static constexpr int kMaxDepth = 256;

    // Fills OUT and returns nothing, or returns why and where TEXT is refused (byte, line and
    // column; for too deep a file the path to the deep place). OUT is left null on failure.
    static std::optional<std::string> parse(std::string_view text, nlohmann::json& out);
};

} // namespace platform
