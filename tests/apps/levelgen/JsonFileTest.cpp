/*
 * Feeds broken and borderline texts to parseJsonText, and unsuitable paths to readJsonFile, and
 * compares the exact messages they give back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "JsonFile.h"
#include "TempFolder.h"

namespace {

// Also checks that a value comes back exactly when the error is empty, so an expected "" in the
// table below means the text parsed.
std::string faultOf(const std::string& text) {
    std::string error;
    const auto json = levelgen::parseJsonText(text, error);
    EXPECT_EQ(json.has_value(), error.empty()) << text;
    return error;
}

std::string nested(int depth, const std::string& inside = "") {
    return std::string(static_cast<std::size_t>(depth), '[') + inside +
           std::string(static_cast<std::size_t>(depth), ']');
}

TEST(JsonFileTest, AFaultIsToldWithItsLineAndColumn) {
    // Columns count from 1, and a text that breaks off is faulted one past its end: 7 characters
    // give column 8. An object counts as a level too: after the 6 characters before the brackets,
    // the 256th bracket opens level 257, at column 262.
    const std::pair<std::string, std::string> cases[] = {
        {"{\"a\": 1,\n  \"b\": ]}", "malformed JSON at line 2, column 8"},
        {"{\"a\": 1", "malformed JSON at line 1, column 8"},
        {"", "malformed JSON at line 1, column 1"},
        {"{\"a\":\n  [0, 1e999]}", "number out of range at line 2, column 7: 1e999"},
        {"[-1e400]", "number out of range at line 1, column 2: -1e400"},
        {nested(300), "nested deeper than 256 levels at line 1, column 257"},
        {"{\"a\": " + nested(256) + "}", "nested deeper than 256 levels at line 1, column 262"},
        // Brackets inside texts are no nesting.
        {"[\"" + std::string(300, '[') + "\\\"\"]", ""},
        {nested(256, "\"]]]\""), ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(faultOf(text), expected) << text.substr(0, 60);
    }
}

TEST(JsonFileTest, OnlyARegularFileOfBoundedSizeIsRead) {
    corvalis_test::TempFolder folder("json-file");
    std::string error;
    EXPECT_FALSE(levelgen::readJsonFile(folder.path(), error));
    EXPECT_EQ(error, "is not a regular file");
    EXPECT_FALSE(levelgen::readJsonFile(folder / "missing.json", error));
    EXPECT_EQ(error, "cannot be read");
    // A device that never ends: its kind has to be checked before any reading.
    EXPECT_FALSE(levelgen::readJsonFile("/dev/zero", error));
    EXPECT_EQ(error, "is not a regular file");

    const auto big = folder / "big.json";
    std::ofstream(big).close();
    // Grows the empty file to one byte over the limit without writing 16 MiB from here;
    // resize_file needs the file to exist.
    std::filesystem::resize_file(big, levelgen::kMaxJsonFileBytes + 1);
    EXPECT_FALSE(levelgen::readJsonFile(big, error));
    EXPECT_EQ(error, "is larger than 16 MiB");
}

} // namespace
