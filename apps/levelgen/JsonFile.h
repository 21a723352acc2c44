#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace levelgen {

// What the command-line tools read as JSON (track descriptions, music scores) may come from
// anyone: a file larger than any of them, nesting deeper than any needs (the library copies
// and prints values recursively) or a number beyond double range is refused, never a crash.
inline constexpr std::uintmax_t kMaxJsonFileBytes = 16u << 20;
inline constexpr int kMaxJsonDepth = 256;

// Parses TEXT. On failure returns nothing and sets ERROR to why and where, echoing at most a
// short token: "malformed JSON at line 3, column 7", "number out of range at line 2, column
// 12: 1e999", "nested deeper than 256 levels at line 1, column 257".
std::optional<nlohmann::json> parseJsonText(std::string_view text, std::string& error);

// Reads FILE (a regular file, at most kMaxJsonFileBytes) and parses it as above.
std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& file, std::string& error);

} // namespace levelgen
