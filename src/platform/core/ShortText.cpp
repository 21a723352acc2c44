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

std::string lengthNote(std::size_t size, const char* unit) {
    return "... (" + std::to_string(size) + " " + unit + (size == 1 ? ")" : "s)");
}

// Text in level data may hold bytes that are not UTF-8 when it did not come from a file.
std::string dumpString(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// VALUE as dump() writes it, but only until OUT passes LIMIT: the time taken is bounded by
// the limit, and so is the recursion, since each level writes a bracket before it descends.
void writeBounded(const nlohmann::json& value, std::string& out, std::size_t limit) {
    if (out.size() > limit) {
        return;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        const std::size_t room = limit - out.size() + 1;
        out += dumpString(text.size() <= room ? std::string_view(text)
                                              : std::string_view(text).substr(0, characterStart(text, room)));
    } else if (value.is_object()) {
        out += '{';
        for (auto it = value.begin(); it != value.end() && out.size() <= limit; ++it) {
            out += (it == value.begin() ? "" : ",") + dumpString(it.key()) + ":";
            writeBounded(it.value(), out, limit);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        for (auto it = value.begin(); it != value.end() && out.size() <= limit; ++it) {
            out += it == value.begin() ? "" : ",";
            writeBounded(*it, out, limit);
        }
        out += ']';
    } else {
        out += value.dump();
    }
}

} // namespace

std::string shortText(std::string_view text) {
    if (text.size() <= kEchoLimit) {
        return escapeControls(text);
    }
    return escapeControls(text.substr(0, characterStart(text, kEchoLimit))) +
           lengthNote(text.size(), "byte");
}

std::string shortJson(const nlohmann::json& value) {
    std::string text;
    writeBounded(value, text, kEchoLimit);
    if (text.size() <= kEchoLimit) {
        return text;
    }
    text.resize(characterStart(text, kEchoLimit));
    if (value.is_string()) {
        return text + lengthNote(value.get_ref<const std::string&>().size(), "byte");
    }
    return text + lengthNote(value.size(), value.is_array() ? "element" : "member");
}

} // namespace platform
