#pragma once
// Input rules shared by every call. Lengths count UTF-16 code units, as the game's client does.
// What the game checks as well (e-mail, display name, lengths) comes from
// platform/validation, the library both link.

#include <optional>
#include <string>
#include <string_view>

namespace corvalis::server {

// Number of UTF-16 code units of valid UTF-8 text; nullopt when not valid UTF-8.
std::optional<std::size_t> utf16Length(std::string_view utf8);
// True when the text holds C0 or C1 control characters or DEL.
bool hasControlCharacters(std::string_view utf8);
// The game's address pattern (platform::validation::isValidEmail).
bool isValidEmail(std::string_view email);
std::string normaliseEmail(std::string_view email);   // ASCII lower case
bool isValidUsername(std::string_view name);          // 3..20, no controls, no edge spaces
std::string normaliseUsername(std::string_view name); // ASCII lower case
bool isValidDisplayName(std::string_view name);       // platform::validation::isValidDisplayName
bool isValidPassword(std::string_view password);      // 6..256 code units, no NUL
bool isValidStatisticName(std::string_view name);     // 1..64, no controls
bool isValidTitleId(std::string_view id);             // 1..16 hex digits

} // namespace corvalis::server
