#include "platform/validation/TextRules.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace platform::validation {

namespace {

// One compiled pattern in UTF mode (the subject is checked for valid UTF-8 on every match);
// $ is the very end, never before a final newline (which would pass into a mail header).
class Pattern {
public:
    explicit Pattern(const char* pattern) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY,
                              &error, &offset, nullptr);
        if (!code_) throw std::logic_error(std::string("bad pattern: ") + pattern);
    }
    ~Pattern() { pcre2_code_free(code_); }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // Whether the pattern matches somewhere in the text; false for text that is not UTF-8.
    bool found(std::string_view text) const {
        std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
            pcre2_match_data_create_from_pattern(code_, nullptr), &pcre2_match_data_free);
        int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data.get(), nullptr);
        return rc >= 0;
    }

private:
    pcre2_code* code_ = nullptr;
};

// \w of the game's pattern, spelled out: PCRE2's own \w (with UCP) also takes Mc, Me and
// the other number categories.
#define CORVALIS_WORD "[\\p{L}\\p{Nd}\\p{Mn}\\p{Pc}-]"

const Pattern& emailPattern() {
    static const Pattern p("^" CORVALIS_WORD "+(\\." CORVALIS_WORD "+)*@(" CORVALIS_WORD "+\\.)+[a-zA-Z]{2,7}$");
    return p;
}
const Pattern& anyText() {
    static const Pattern p("^");
    return p;
}
const Pattern& forbiddenInNames() {
    static const Pattern p("[\\p{Cc}\\p{Cf}\\p{Zl}\\p{Zp}]|^\\p{Z}|\\p{Z}$");
    return p;
}
const Pattern& visible() {
    static const Pattern p("[^\\p{Z}\\p{C}\\p{M}]");
    return p;
}

} // namespace

std::optional<std::size_t> utf16Length(std::string_view utf8) {
    if (!anyText().found(utf8)) return std::nullopt; // not valid UTF-8
    std::size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++units;  // a lead byte starts a code point
        if ((c & 0xF8) == 0xF0) ++units;  // four bytes: beyond the BMP, a surrogate pair
    }
    return units;
}

bool isValidEmail(std::string_view email) {
    return email.size() <= 254 && emailPattern().found(email);
}

bool isValidDisplayName(std::string_view name) {
    auto n = utf16Length(name);
    return n && *n >= 3 && *n <= 32 && !forbiddenInNames().found(name) && visible().found(name);
}

} // namespace platform::validation
