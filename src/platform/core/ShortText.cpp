#include "platform/core/ShortText.h"

#include <cstdio>

namespace platform {
namespace {

constexpr std::size_t kEchoLimit = 100;

// Backs AT up to the start of a UTF-8 sequence, so a cut never splits a character.
std::size_t characterStart(std::string_view text, std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

std::string escapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

std::string lengthNote(std::size_t bytes) {
    return "... (" + std::to_string(bytes) + " bytes)";
}

} // namespace

std::string shortText(std::string_view text) {
    if (text.size() <= kEchoLimit) {
        return escapeControls(text);
    }
    return escapeControls(text.substr(0, characterStart(text, kEchoLimit))) + lengthNote(text.size());
}

std::string shortJson(const nlohmann::json& value) {
    // Text in level data may hold bytes that are not UTF-8 when it did not come from a file.
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() <= kEchoLimit) {
        return text;
    }
    return text.substr(0, characterStart(text, kEchoLimit)) + lengthNote(text.size());
}

} // namespace platform
