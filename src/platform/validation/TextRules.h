#pragma once
// The rules for text that both the game and corvalis-server check: the e-mail pattern, the
// display name, and lengths in UTF-16 code units (what the game's text fields count).
// Input is UTF-8; text that is not valid UTF-8 fails every rule.

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform::validation {

// Number of UTF-16 code units of valid UTF-8 text; nullopt when not valid UTF-8.
std::optional<std::size_t> utf16Length(std::string_view utf8);

// ^[\w-]+(\.[\w-]+)*@([\w-]+\.)+[a-zA-Z]{2,7}$ where \w is the Unicode word class
// [\p{L}\p{Nd}\p{Mn}\p{Pc}]; at most 254 bytes.
bool isValidEmail(std::string_view email);

// 3 to 32 code units; no control, format (bidi overrides, zero-width characters) or line
// and paragraph separator characters; no space at either end; at least one visible character.
bool isValidDisplayName(std::string_view name);

} // namespace platform::validation
