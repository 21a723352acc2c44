/*
 * Holds the depth-limited JSON parser to two promises. Accepted text must give the same value as
 * the library's own parser, for awkward literals and the shipped scene and template files alike.
 * Refused text must give a message with the place of the fault and leave a null value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/scene/BoundedJsonParser.h"

namespace {

using nlohmann::json;

std::string nestedArrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

// The loader reads what the library's own parser would have built, value for value.
TEST(BoundedJsonParserTest, BuildsWhatThePlainParserBuilds) {
    // The last entry sits exactly at the depth limit and must pass; the refusal test uses one
    // level more.
    std::vector<std::string> texts = {
        R"({"a": 1, "a": 2, "b": [true, null, -0.0, 18446744073709551615, -9223372036854775808, "\u00e9\ud83d\ude00"]})",
        R"([[], {}, [[{"x": {"y": []}}]], ""])",
        "  42  ",
        nestedArrays(platform::BoundedJsonParser::kMaxDepth),
    };
    for (const char* folder : {"scenes", "templates"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(CORVALIS_ASSET_DIR) / folder)) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            texts.push_back(text.str());
        }
    }
    for (const auto& text : texts) {
        json value;
        const auto problem = platform::BoundedJsonParser::parse(text, value);
        // The result holds a message only on failure, and it is dereferenced only when the
        // assertion fails.
        ASSERT_FALSE(problem) << *problem << "\n" << text.substr(0, 200);
        EXPECT_EQ(value, json::parse(text)) << text.substr(0, 200);
    }
}

TEST(BoundedJsonParserTest, RefusalsSayWhatAndWhere) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Bytes, lines and columns count from 1, and a number is reported at its first byte. In the
    // last case the first line takes 6 bytes and the text before the brackets 11 more. Two objects
    // are already open, so the 255th bracket is level 257: byte 6 + 11 + 255 = 272, column 266.
    const Case cases[] = {
        {"[1,\n 2,\n 1e999]", "number out of range at byte 10, line 3, column 2: 1e999"},
        {R"({"a": -1e400})", "number out of range at byte 7, line 1, column 7: -1e400"},
        {"{\"a\": [1,\n  2 3]}", "malformed JSON at byte 15, line 2, column 5"},
        {"{\"a\": 1} x", "malformed JSON at byte 10, line 1, column 10"},
        {"", "malformed JSON at byte 1, line 1, column 1"},
        {nestedArrays(platform::BoundedJsonParser::kMaxDepth + 1),
         "nested deeper than 256 levels at [0][0][0][0][0][0][0][0][0][0][0][0] ... [0][0][0][0][0][0][0][0] "
         "(byte 257, line 1, column 257)"},
        {R"({"objects": [{"children": [{"name": "B", "children": [)" + nestedArrays(300) + "]}]}]}",
         "nested deeper than 256 levels at objects[0].children[0].children[0][0][0] ... [0][0]"},
        {"{\"a\":\n  {\"b\\\"}\": " + nestedArrays(300) + "}}", "at a.b\"}[0][0]"},
        {"{\"a\":\n  {\"b\\\"}\": " + nestedArrays(300) + "}}", "(byte 272, line 2, column 266)"},
    };
    for (const auto& c : cases) {
        // Starting from 1 proves that a refusal resets the value, since a fresh json would be null
        // anyway.
        json value = 1;
        const auto problem = platform::BoundedJsonParser::parse(c.text, value);
        ASSERT_TRUE(problem) << c.text.substr(0, 80);
        // A substring match lets one text appear twice above, once for its path and once for its
        // byte position.
        EXPECT_NE(problem->find(c.expected), std::string::npos) << *problem << "\nexpected: " << c.expected;
        EXPECT_TRUE(value.is_null());
    }
}

} // namespace
