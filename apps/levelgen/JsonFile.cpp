/*
 * Turns JSON text, or a file of it, into a value or into a short reason with its place. A file is
 * checked for kind and size before it is loaded, and its text then takes the same path as text
 * passed in directly. That path has three passes in a fixed order: a bracket scan for depth, a SAX
 * pass that builds nothing and notes the first fault, and the parse that builds the value. The
 * last pass catches no exceptions, so it depends on the two before it having refused bad text.
 */
#include "JsonFile.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace levelgen {
namespace {

using Json = nlohmann::json;

// Line and column (both from 1) of the character at OFFSET.
std::string placeOf(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    // For "a\nbc" and offset 3 (the 'c'), the last line break before it is at 1, so the column is
    // 3 - 2 + 1 = 2. Columns count bytes, not letters.
    const std::size_t column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Where the first bracket deeper than kMaxJsonDepth opens, if one does (brackets inside
// strings do not count).
std::optional<std::size_t> tooDeepAt(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // The escaped character is skipped so that \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                return i;
            }
        } else if (c == ']' || c == '}') {
            // Stray closing brackets can take the count below zero; such text passes here and
            // fails the SAX pass as malformed.
            --depth;
        }
    }
    return std::nullopt;
}

// Accepts every value and keeps the first fault with its place: the library's own exception
// for a number beyond double range carries no place.
class FaultFinder {
public:
    using Exception = Json::exception;
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(Json::string_t&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    // POSITION counts the characters read: the fault's last one, or a number's last digit.
    bool parse_error(std::size_t position, const std::string& token, const Exception& fault) {
        // 406 is the library's id for a number overflow. In "[1e999]" the position is 6 and the
        // token 5 long, so the offset is 1, where the number starts.
        overflow = fault.id == 406;
        offset =
            overflow ? position - std::min(position, token.size()) : std::max<std::size_t>(position, 1) - 1;
        lastToken = token.substr(0, 40);
        // False stops the parse, which keeps the first fault from being overwritten.
        return false;
    }

    std::size_t offset = 0;
    bool overflow = false;
    std::string lastToken;
};

} // namespace

std::optional<Json> parseJsonText(std::string_view text, std::string& error) {
    if (const auto deep = tooDeepAt(text)) {
        error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels at " + placeOf(text, *deep);
        return std::nullopt;
    }
    FaultFinder finder;
    if (!Json::sax_parse(text, &finder)) {
        error = finder.overflow
                    ? "number out of range at " + placeOf(text, finder.offset) + ": " + finder.lastToken
                    : "malformed JSON at " + placeOf(text, finder.offset);
        return std::nullopt;
    }
    return Json::parse(text);
}

std::optional<Json> readJsonFile(const std::filesystem::path& file, std::string& error) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(file, code)) {
        error = std::filesystem::exists(file, code) ? "is not a regular file" : "cannot be read";
        return std::nullopt;
    }
    // When the size cannot be had, file_size returns the largest value, so that file is refused
    // here as well.
    if (std::filesystem::file_size(file, code) > kMaxJsonFileBytes) {
        error = "is larger than " + std::to_string(kMaxJsonFileBytes >> 20) + " MiB";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (!in) {
        error = "cannot be read";
        return std::nullopt;
    }
    return parseJsonText(buffer.str(), error);
}

} // namespace levelgen
