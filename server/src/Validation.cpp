/*
 * Checks and normalises text input: addresses, names, passwords, statistic names and title ids.
 * Length, address and display-name rules are handed to platform::validation, while the local
 * decode turns UTF-8 into code points for the control-character and edge-space tests. The
 * functions keep no state, and the checks report bad input through their return value.
 */
#include "Validation.h"

#include "platform/validation/TextRules.h"

#include <cctype>
#include <vector>

namespace corvalis::server {

namespace {

// Decodes UTF-8 strictly (no overlongs, no surrogates); false on malformed input.
bool decode(std::string_view s, std::vector<char32_t>& out) {
    // After a false return, out may still hold the code points decoded before the bad byte.
    out.clear();
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        std::size_t n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
        else return false;
        // A sequence cut short by the end of the text fails here, before the loop could read past
        // it.
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9, and passes; C0 80 gives 0 from two bytes,
        // below 0x80, and is refused.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(cp);
        i += n;
    }
    return true;
}

bool isControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

// Includes the zero-width U+200B and U+FEFF. Tab and newline are absent because plainName has
// already refused them as controls.
bool isSpace(char32_t c) {
    return c == ' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Bytes outside A to Z stay unchanged, so multi-byte UTF-8 sequences survive intact.
std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool plainName(std::string_view s, std::size_t lo, std::size_t hi) {
    auto n = utf16Length(s);
    if (!n || *n < lo || *n > hi) return false;
    std::vector<char32_t> cps;
    if (!decode(s, cps)) return false;
    for (auto c : cps)
        if (isControl(c)) return false;
    // front and back need a non-empty vector, so lo must be at least 1; isValidUsername passes 3.
    if (isSpace(cps.front()) || isSpace(cps.back())) return false;
    return true;
}

} // namespace

std::optional<std::size_t> utf16Length(std::string_view utf8) { return platform::validation::utf16Length(utf8); }

bool hasControlCharacters(std::string_view utf8) {
    std::vector<char32_t> cps;
    // Malformed text counts as holding control characters, so callers refuse it without a separate
    // test.
    if (!decode(utf8, cps)) return true;
    for (auto c : cps)
        if (isControl(c)) return true;
    return false;
}

bool isValidEmail(std::string_view email) { return platform::validation::isValidEmail(email); }

std::string normaliseEmail(std::string_view email) { return asciiLower(email); }
std::string normaliseUsername(std::string_view name) { return asciiLower(name); }
bool isValidUsername(std::string_view name) { return plainName(name, 3, 20); }
bool isValidDisplayName(std::string_view name) { return platform::validation::isValidDisplayName(name); }

bool isValidPassword(std::string_view password) {
    auto n = utf16Length(password);
    if (!n || *n < 6 || *n > 256) return false;
    return password.find('\0') == std::string_view::npos;
}

bool isValidStatisticName(std::string_view name) {
    auto n = utf16Length(name);
    return n && *n >= 1 && *n <= 64 && !hasControlCharacters(name);
}

bool isValidTitleId(std::string_view id) {
    if (id.empty() || id.size() > 16) return false;
    for (char c : id)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

} // namespace corvalis::server
