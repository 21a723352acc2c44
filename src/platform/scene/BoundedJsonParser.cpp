#include "platform/scene/BoundedJsonParser.h"

#include <algorithm>
#include <vector>

#include "platform/core/FieldCodec.h"

namespace platform {
namespace {

// How much of the path to a too-deep place a report shows from each end, in characters.
constexpr std::size_t kPathHead = 48;
constexpr std::size_t kPathTail = 32;

// "byte B, line L, column C"; BYTES_READ counts the bytes the parser consumed, the offending
// one included.
std::string placeText(std::string_view text, std::size_t bytesRead) {
    // At the end of the text the parser counts the end as one more byte.
    const std::size_t index = bytesRead == 0 ? 0 : std::min(bytesRead - 1, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "byte " + std::to_string(bytesRead) + ", line " + std::to_string(line) + ", column " +
           std::to_string(index - lineStart + 1);
}

// The bytes read up to the bracket that opens level DEPTH. Only asked once the parser has
// refused that bracket, so everything before it is well-formed JSON.
std::size_t bytesReadToDepth(std::string_view text, std::size_t depth) {
    std::size_t open = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++open == depth) {
                return i + 1;
            }
        } else if (c == ']' || c == '}') {
            --open;
        }
    }
    return text.size();
}

std::string joinPath(const std::vector<std::string>& segments, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from && segments[i].front() != '[') {
            text += '.';
        }
        text += segments[i];
    }
    return text;
}

// The whole path when it is short, else its first and last segments around " ... ".
std::string shortPath(const std::vector<std::string>& segments) {
    std::size_t head = 0;
    for (std::size_t length = 0; head < segments.size() && length + segments[head].size() <= kPathHead;
         ++head) {
        length += segments[head].size() + 1;
    }
    std::size_t tail = segments.size();
    for (std::size_t length = 0; tail > head && length + segments[tail - 1].size() <= kPathTail; --tail) {
        length += segments[tail - 1].size() + 1;
    }
    if (tail == head) {
        return joinPath(segments, 0, segments.size());
    }
    return joinPath(segments, 0, head) + " ... " + joinPath(segments, tail, segments.size());
}

// Builds the value as nlohmann's own DOM builder does, but refuses to open a container past
// the depth limit, remembering the path to it.
class DepthLimitedBuilder final : public nlohmann::json_sax<Json> {
public:
    explicit DepthLimitedBuilder(Json& root) : root_(root) {}

    bool null() override { return place(Json(nullptr)); }
    bool boolean(bool value) override { return place(Json(value)); }
    bool number_integer(number_integer_t value) override { return place(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return place(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return place(Json(value)); }
    bool string(string_t& value) override { return place(Json(std::move(value))); }
    bool binary(binary_t&) override { return false; } // JSON text has no binary values
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        Open& top = open_.back();
        auto& members = top.value->get_ref<Json::object_t&>();
        auto [member, unused] = members.try_emplace(name);
        top.key = &member->first;
        member_ = &member->second;
        return true;
    }

    bool parse_error(std::size_t bytesRead, const std::string& token,
                     const nlohmann::detail::exception& error) override {
        bytesRead_ = bytesRead;
        token_ = token;
        errorId_ = error.id;
        return false;
    }

    std::string problem(std::string_view text) const {
        if (!deepPath_.empty()) {
            return "nested deeper than " + std::to_string(BoundedJsonParser::kMaxDepth) + " levels at " +
                   shortPath(deepPath_) + " (" +
                   placeText(text, bytesReadToDepth(text, BoundedJsonParser::kMaxDepth + 1)) + ")";
        }
        constexpr int kNumberOverflow = 406;
        if (errorId_ == kNumberOverflow) {
            // Said where the number starts: the parser stops at its last digit.
            const std::size_t start = bytesRead_ + 1 - std::min(token_.size(), bytesRead_);
            return "number out of range at " + placeText(text, start) + ": " + shortText(token_);
        }
        return "malformed JSON at " + placeText(text, bytesRead_);
    }

private:
    struct Open {
        Json* value;
        const std::string* key = nullptr; // the member being read, in an object
        std::size_t count = 0;            // the elements so far, in an array
    };

    Json* insert(Json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Open& top = open_.back();
        if (top.value->is_array()) {
            top.value->push_back(std::move(value));
            ++top.count;
            return &top.value->back();
        }
        *member_ = std::move(value);
        return member_;
    }

    bool place(Json&& value) {
        insert(std::move(value));
        return true;
    }

    bool open(Json&& container) {
        if (open_.size() == static_cast<std::size_t>(BoundedJsonParser::kMaxDepth)) {
            rememberDeepPath();
            return false;
        }
        Json* value = insert(std::move(container));
        open_.push_back(Open{value});
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    // The path to the container that was refused: through each open one, the member or
    // element being read (in the innermost, the one about to be added).
    void rememberDeepPath() {
        for (std::size_t i = 0; i < open_.size(); ++i) {
            const Open& level = open_[i];
            if (level.value->is_array()) {
                const bool innermost = i + 1 == open_.size();
                deepPath_.push_back("[" + std::to_string(innermost ? level.count : level.count - 1) + "]");
            } else {
                deepPath_.push_back(level.key->empty() ? "\"\"" : shortText(*level.key));
            }
        }
    }

    Json& root_;
    std::vector<Open> open_;
    Json* member_ = nullptr;
    std::vector<std::string> deepPath_;
    std::size_t bytesRead_ = 0;
    std::string token_;
    int errorId_ = 0;
};

} // namespace

std::optional<std::string> BoundedJsonParser::parse(std::string_view text, Json& out) {
    out = nullptr;
    DepthLimitedBuilder builder(out);
    if (Json::sax_parse(text.data(), text.data() + text.size(), &builder)) {
        return std::nullopt;
    }
    out = nullptr;
    return builder.problem(text);
}

} // namespace platform
