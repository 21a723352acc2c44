#include "Validation.h"

#include <cctype>
#include <vector>

namespace corvalis::server {

namespace {

// Decodes UTF-8 strictly (no overlongs, no surrogates); false on malformed input.
bool decode(std::string_view s, std::vector<char32_t>& out) {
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
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(cp);
        i += n;
    }
    return true;
}

bool isControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

bool isSpace(char32_t c) {
    return c == ' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// \w in the Unicode sense, approximated for non-ASCII: any code point that is not a control,
// a space or in the general punctuation and symbol blocks.
bool isWord(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (isControl(c) || isSpace(c)) return false;
    if (c >= 0xA1 && c <= 0xBF && c != 0xAA && c != 0xB5 && c != 0xBA) return false; // Latin-1 signs
    if (c == 0xD7 || c == 0xF7) return false;
    if (c >= 0x2010 && c <= 0x2BFF) return false; // punctuation, symbols, arrows, box drawing
    if (c >= 0x3000 && c <= 0x303F && c != 0x3005) return false; // CJK punctuation
    if (c >= 0xFF01 && c <= 0xFF0F) return false;
    return true;
}

bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::size_t units(const std::vector<char32_t>& cps) {
    std::size_t n = 0;
    for (auto c : cps) n += c >= 0x10000 ? 2 : 1;
    return n;
}

bool plainName(std::string_view s, std::size_t lo, std::size_t hi) {
    std::vector<char32_t> cps;
    if (!decode(s, cps)) return false;
    auto n = units(cps);
    if (n < lo || n > hi) return false;
    for (auto c : cps)
        if (isControl(c)) return false;
    if (isSpace(cps.front()) || isSpace(cps.back())) return false;
    return true;
}

} // namespace

std::optional<std::size_t> utf16Length(std::string_view utf8) {
    std::vector<char32_t> cps;
    if (!decode(utf8, cps)) return std::nullopt;
    return units(cps);
}

bool hasControlCharacters(std::string_view utf8) {
    std::vector<char32_t> cps;
    if (!decode(utf8, cps)) return true;
    for (auto c : cps)
        if (isControl(c)) return true;
    return false;
}

bool isValidEmail(std::string_view email) {
    if (email.size() > 254) return false;
    std::vector<char32_t> cps;
    if (!decode(email, cps)) return false;
    std::size_t at = cps.size();
    for (std::size_t i = 0; i < cps.size(); ++i)
        if (cps[i] == '@') {
            if (at != cps.size()) return false;
            at = i;
        }
    if (at == cps.size()) return false;
    auto wordOrDash = [](char32_t c) { return isWord(c) || c == '-'; };
    // Local part: [\w-]+(\.[\w-]+)*
    std::size_t run = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (cps[i] == '.') {
            if (run == 0) return false;
            run = 0;
        } else if (wordOrDash(cps[i])) ++run;
        else return false;
    }
    if (run == 0) return false;
    // Domain: ([\w-]+\.)+[a-zA-Z]{2,7}
    std::vector<std::vector<char32_t>> labels(1);
    for (std::size_t i = at + 1; i < cps.size(); ++i) {
        if (cps[i] == '.') labels.emplace_back();
        else labels.back().push_back(cps[i]);
    }
    if (labels.size() < 2) return false;
    for (std::size_t l = 0; l + 1 < labels.size(); ++l) {
        if (labels[l].empty()) return false;
        for (auto c : labels[l])
            if (!wordOrDash(c)) return false;
    }
    const auto& tld = labels.back();
    if (tld.size() < 2 || tld.size() > 7) return false;
    for (auto c : tld)
        if (!isAsciiLetter(c)) return false;
    return true;
}

std::string normaliseEmail(std::string_view email) { return asciiLower(email); }
std::string normaliseUsername(std::string_view name) { return asciiLower(name); }
bool isValidUsername(std::string_view name) { return plainName(name, 3, 20); }
bool isValidDisplayName(std::string_view name) { return plainName(name, 3, 32); }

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
