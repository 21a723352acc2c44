/*
 * Checks the shortened forms of text and JSON: anything that fits is given whole, and anything
 * longer is cut to at most 100 bytes followed by its full size. Text and JSON strings give that
 * size in bytes, JSON arrays in elements. The inputs go up to millions of bytes, elements and
 * nesting levels, so a helper that recursed once per level would run out of stack here.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/ShortText.h"

namespace {

using nlohmann::json;

TEST(ShortTextTest, ShortTextStaysAndLongTextIsCutWithItsSize) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // The second text is given its length of 5 because a plain literal would end at the zero byte.
    // Its line break and zero byte come out as escapes. The last text has 120 bytes, of which 50
    // whole characters make exactly 100.
    const Case cases[] = {
        {"Block 3", "Block 3"},
        {std::string("a\nb\0c", 5), "a\\nb\\u0000c"},
        {std::string(10'000'000, 'a'), std::string(100, 'a') + "... (10000000 bytes)"},
        // 60 two-byte characters: the cut falls between two of them, never inside one.
        {[] {
             std::string text;
             for (int i = 0; i < 60; ++i) {
                 text += "\xC3\xA9";
             }
             return text;
         }(),
         [] {
             std::string text;
             for (int i = 0; i < 50; ++i) {
                 text += "\xC3\xA9";
             }
             return text + "... (120 bytes)";
         }()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::shortText(c.text), c.expected);
    }
}

TEST(ShortTextTest, ShortJsonIsTheDumpOrItsPrefixWithTheSize) {
    // Each inner pair starts with a string, so the library builds an object here and not an array
    // of arrays.
    const json small = {{"ref", "x"}, {"list", {1, 2.5, nullptr, true}}};
    EXPECT_EQ(platform::shortJson(small), small.dump());

    // The opening quote takes one of the 100 bytes, leaving 99 for the letters. The size counts
    // the string's own bytes without quotes.
    const std::string cutString = platform::shortJson(std::string(10'000'000, 'a'));
    EXPECT_EQ(cutString, "\"" + std::string(99, 'a') + "... (10000000 bytes)");

    json wide = json::array();
    for (int i = 0; i < 1'000'000; ++i) {
        wide.push_back(i);
    }
    EXPECT_EQ(platform::shortJson(wide).substr(0, 12), "[0,1,2,3,4,5");
    EXPECT_NE(platform::shortJson(wide).find("... (1000000 elements)"), std::string::npos);

    // Far deeper than any recursive walk could go on this stack.
    json deep = json::array();
    json* innermost = &deep;
    for (int i = 0; i < 1'000'000; ++i) {
        innermost->push_back(json::array());
        // Step into the array just added. Nothing more is pushed beside it, so the pointer stays
        // valid while the nesting grows.
        innermost = &innermost->back();
    }
    // The size is that of the outermost array, which holds a single element however deep it goes.
    EXPECT_EQ(platform::shortJson(deep), std::string(100, '[') + "... (1 element)");
}

} // namespace
