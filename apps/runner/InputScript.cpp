/*
 * Turns a text script into input events and plays them back frame by frame. parse() sends each
 * line through LineWords and parseEvent(), where an empty problem string means success, and
 * appends the result to events_; parseFile() feeds it a whole file and puts the path in front of
 * the error. frameInput() then scans that list and merges the events due into one InputFrame.
 * Whether the pointer is held carries over from one call to the next, so frames have to be asked
 * for once each and in rising order.
 */
#include "InputScript.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "RunLimits.h"
#include "platform/core/Log.h"

namespace corvalis_app {
namespace {

// A line quoted in a message is cut here, so a huge one does not flood the terminal.
constexpr std::size_t kQuotedLineLength = 80;

// The map is built on the first call and shared after that. Its keys are spelled out again in
// parseEvent()'s error message, so a new word has to be added in both places.
const std::map<std::string, InputEvent::Kind>& eventNames() {
    static const std::map<std::string, InputEvent::Kind> names = {
        {"tap", InputEvent::Kind::Tap},         {"press", InputEvent::Kind::Press},
        {"release", InputEvent::Kind::Release}, {"space", InputEvent::Kind::Space},
        {"escape", InputEvent::Kind::Escape},   {"lalt", InputEvent::Kind::LeftAlt},
        {"ralt", InputEvent::Kind::RightAlt},   {"click", InputEvent::Kind::Click}};
    return names;
}

// Text of 80 characters is quoted whole; at 81 it becomes the first 80 followed by "...".
std::string quote(const std::string& text) {
    return "'" + (text.size() <= kQuotedLineLength ? text : text.substr(0, kQuotedLineLength) + "...") + "'";
}

// The WHEN of a line, or the problem with it (empty when it reads).
std::string parseWhen(const std::string& word, InputEvent& event) {
    // The word has at least one character here, because parse() skips lines without words; back()
    // on an empty string would be undefined.
    if (word.back() == 's') {
        double seconds = 0;
        if (!readFiniteNumber(std::string_view(word).substr(0, word.size() - 1), seconds) || seconds < 0 ||
            seconds > kMaxRunSeconds) {
            return "expected a time in seconds from 0 to " + std::to_string(static_cast<long>(kMaxRunSeconds)) +
                   " (" + std::to_string(static_cast<int>(kMaxRunHours)) + " hours), like 1.5s, got " + quote(word);
        }
        // From here on seconds is 0 or more and frame stays 0. An event given by frame number
        // keeps seconds at -1, and frameInput() tells the two apart by that sign.
        event.seconds = seconds;
        return {};
    }
    const char* end = word.data() + word.size();
    // An unsigned from_chars accepts no minus sign and reports overflow through ec, and stop has
    // to reach the end, so "-1" and "12x" are both refused. The upper bound works out as 24 * 3600
    // * 10000 = 864000000.
    auto [stop, ec] = std::from_chars(word.data(), end, event.frame);
    if (ec != std::errc() || stop != end || event.frame < 1 || event.frame > kMaxRunFrames) {
        return "expected a frame number from 1 to " + std::to_string(kMaxRunFrames) + " or a time like 1.5s, got " +
               quote(word);
    }
    return {};
}

bool readCoordinate(const std::string& word, float& out) {
    double value = 0;
    // The range is checked while the value is still a double: 1e39 is a finite double but exceeds
    // FLT_MAX, and casting it to float would be undefined.
    if (!readFiniteNumber(word, value) || std::fabs(value) > FLT_MAX) {
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

// A line's words, comment cut; those missing are empty.
struct LineWords {
    std::string when, what, x, y, extra;

    explicit LineWords(const std::string& line) {
        // With no '#', find() gives npos and substr() keeps the whole line. Since '#' and blanks
        // both end a word, neither can be part of a click's path.
        std::istringstream words(line.substr(0, line.find('#')));
        words >> when >> what >> x >> y >> extra;
    }
};

// The event of a line that has words, or the problem with it (empty when it reads).
std::string parseEvent(const LineWords& words, InputEvent& event) {
    // The bindings go by position, so they must follow the order in which LineWords declares its
    // fields.
    const auto& [when, what, x, y, extra] = words;
    if (std::string problem = parseWhen(when, event); !problem.empty()) {
        return problem;
    }
    const auto kind = eventNames().find(what);
    if (kind == eventNames().end()) {
        return "expected tap, press, release, space, escape, lalt, ralt or click" +
               (what.empty() ? std::string(" after the time") : ", got " + quote(what));
    }
    event.kind = kind->second;
    if (event.kind == InputEvent::Kind::Click) {
        if (x.empty()) {
            return "click needs the path of a UI element, like Canvas/Home/Play";
        }
        if (!y.empty()) {
            return "unexpected " + quote(y) + " after the path";
        }
        event.path = x;
        return {};
    }
    if (x.empty()) {
        return {};
    }
    const std::string badPosition = "expected a position 'X Y' in canvas units, got ";
    if (!readCoordinate(x, event.x)) {
        return badPosition + quote(x);
    }
    if (y.empty()) {
        return "a position needs both x and y";
    }
    if (!readCoordinate(y, event.y)) {
        return badPosition + quote(y);
    }
    event.hasPosition = true;
    if (!extra.empty()) {
        return "unexpected " + quote(extra);
    }
    return {};
}

} // namespace

// Events are added to those already held, and when a line fails, the ones read before it stay in
// events_.
bool InputScript::parse(const std::string& text, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    std::uint64_t number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // getline() leaves the '\r' of a Windows line end. Word extraction would skip it as white
        // space, but it would show up in the line quoted by the error.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const LineWords words(line);
        if (words.when.empty()) {
            continue;
        }
        InputEvent event;
        if (const std::string problem = parseEvent(words, event); !problem.empty()) {
            error = "line " + std::to_string(number) + " (" + quote(line) + "): " + problem;
            return false;
        }
        events_.push_back(event);
    }
    return true;
}

bool InputScript::parseFile(const std::string& path, std::string& error) {
    std::error_code ec;
    // On some systems a folder opens as a stream and fails only on reading, so it is caught first.
    // The overload with ec does not throw, and a missing path falls through to the open error
    // below.
    if (std::filesystem::is_directory(path, ec)) {
        error = "the input script '" + path + "' is a folder, not a file";
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        error = "cannot open the input script '" + path + "'";
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        error = "cannot read the input script '" + path + "'";
        return false;
    }
    if (!parse(buffer.str(), error)) {
        error = "input script '" + path + "', " + error;
        return false;
    }
    return true;
}

platform::InputFrame InputScript::frameInput(std::uint64_t frame, double frameEndTime, double frameSeconds,
                                             const ElementLocator& locate) {
    platform::InputFrame input;
    constexpr double kTolerance = 1e-9;
    for (const auto& event : events_) {
        // A timed event lands on the first frame whose end reaches it; one at 0 s on frame 1.
        const bool reached = event.seconds <= frameEndTime + kTolerance;
        // With steps of 0.5 s, an event at 1.0 s is due on frame 2 (1.0 <= 1.0, not <= 0.5) and no
        // longer on frame 3 (1.0 <= 1.0 already held before). Without the frame > 1 test, an event
        // at 0 s would count as reached before frame 1 and never fire. Using the tolerance in both
        // tests lines up the end of one frame with the start of the next.
        const bool reachedBefore = frame > 1 && event.seconds <= frameEndTime - frameSeconds + kTolerance;
        const bool due = event.seconds >= 0 ? reached && !reachedBefore : event.frame == frame;
        if (!due) {
            continue;
        }
        if (event.hasPosition) {
            input.pointerX = event.x;
            input.pointerY = event.y;
            input.pointerHasPosition = true;
        }
        switch (event.kind) {
        case InputEvent::Kind::Click: {
            // Calling an empty std::function would throw, so having no locator counts as finding
            // no element.
            const auto point = locate ? locate(event.path) : std::nullopt;
            if (!point) {
                platform::Log::write("input: frame " + std::to_string(frame) + ": no UI element at " + event.path +
                                     ", the click is dropped");
                break;
            }
            input.pointerX = point->x;
            input.pointerY = point->y;
            input.pointerHasPosition = true;
            input.pointerPressed = true;
            input.pointerReleased = true;
            break;
        }
        case InputEvent::Kind::Tap:
            input.pointerPressed = true;
            input.pointerReleased = true;
            break;
        case InputEvent::Kind::Press:
            // Only a change of state reports an edge: with press at frames 5 and 8 and release at
            // 12, pointerPressed is set on 5 alone, pointerHeld from 5 to 11, and pointerReleased
            // on 12.
            input.pointerPressed = !pointerHeld_;
            pointerHeld_ = true;
            break;
        case InputEvent::Kind::Release:
            input.pointerReleased = pointerHeld_;
            pointerHeld_ = false;
            break;
        case InputEvent::Kind::Space:
            input.pressKey(platform::Key::Space);
            break;
        case InputEvent::Kind::Escape:
            input.pressKey(platform::Key::Escape);
            break;
        case InputEvent::Kind::LeftAlt:
            input.pressKey(platform::Key::LeftAlt);
            break;
        case InputEvent::Kind::RightAlt:
            input.pressKey(platform::Key::RightAlt);
            break;
        }
    }
    // Read after the loop, so a press and a release in the same frame report both edges but leave
    // the pointer not held.
    input.pointerHeld = pointerHeld_;
    return input;
}

} // namespace corvalis_app
