#include "platform/validation/TextRules.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform::validation;

TEST(TextRules, EmailFollowsTheGamesPatternWithTheUnicodeWordClass) {
    struct Case {
        const char* email;
        bool valid;
    };
    const Case cases[] = {
        {"ann@example.com", true},
        {"first.last-name_x@mail.example.co.uk", true},
        {"用户@例子.com", true},
        {"x\u207F@example.com", true},      // ⁿ: a modifier letter (Lm)
        {"\u2102@example.com", true},       // ℂ: an upper-case letter (Lu)
        {"\u3006@example.com", true},       // 〆: another letter (Lo)
        {"a\u203Fb@example.com", true},     // ‿: connector punctuation (Pc)
        {"e\u20D0@example.com", true},      // a non-spacing mark (Mn)
        {"a\u00B2@example.com", false},     // ²: a number, but not a decimal digit (No)
        {"a\u0903@example.com", false},     // a spacing mark (Mc)
        {"a b@example.com", false},
        {"a..b@example.com", false},
        {".a@example.com", false},
        {"a@example", false},
        {"a@example.c", false},
        {"a@example.company", true},
        {"a@example.companys", false},     // eight letters
        {"a@example.c0m", false},
        {"a@b@example.com", false},
        {"a@example.com\n", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidEmail(c.email), c.valid) << c.email;
    EXPECT_FALSE(isValidEmail(std::string("a\xff@example.com")));
    EXPECT_FALSE(isValidEmail(std::string(250, 'a') + "@x.com")); // over 254 bytes
}

TEST(TextRules, Utf16LengthCountsCodeUnits) {
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("Zo\u00EB"), 3u);
    EXPECT_EQ(utf16Length("\u73A9\u5BB6"), 2u);
    EXPECT_EQ(utf16Length("\U0001F600"), 2u); // beyond the BMP: a surrogate pair
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("\xC0\xAF"), std::nullopt);     // overlong
    EXPECT_EQ(utf16Length("\xED\xA0\x80"), std::nullopt); // a surrogate
    EXPECT_EQ(utf16Length("ab\xE2\x82"), std::nullopt);   // cut short
}

TEST(TextRules, DisplayNamesAreVisibleAndPlain) {
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"Ann", true},
        {"Zo\u00EB W.", true},
        {"\u73A9\u5BB6\u4E00\u53F7", true},
        {"Ann\u0301e", true},                  // a combining accent on a letter
        {"An", false},                         // too short
        {"abcdefghijklmnopqrstuvwxyz0123456", false}, // 33
        {"\u202EnnA", false},                  // right-to-left override (Cf)
        {"An\u200Bn", false},                  // zero-width space (Cf)
        {"An\u2028n", false},                  // line separator
        {"An\u2029n", false},                  // paragraph separator
        {"An\u0007n", false},                  // a control
        {" Ann", false},
        {"Ann\u3000", false},                  // an ideographic space at the end
        {"\u0301\u0301\u0301", false},         // marks only: nothing visible
        {"\u3164\u3164\u3164", true},          // Hangul filler is a letter (Lo); PCRE2 sees it so
    };
    for (const auto& c : cases) EXPECT_EQ(isValidDisplayName(c.name), c.valid) << c.name;
    EXPECT_FALSE(isValidDisplayName(std::string("Ann\xff")));
}
