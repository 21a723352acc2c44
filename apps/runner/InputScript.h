#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Input.h"

namespace corvalis_app {

// A headless run's input: one event a line, "WHEN EVENT [X Y]".
//   WHEN   a frame number (1 is the first frame) or a time in seconds with an "s" ("1.5s"),
//          within a day of play (RunLimits.h)
//   EVENT  tap (press and release within the frame), press, release, space, escape, lalt, ralt,
//          or click PATH: a tap at the centre of the UI element at PATH, root object first
//          ("click Canvas/Home/Play"), found when the event is due
//   X Y    optional pointer position in screen canvas units for tap, press and release
// A '#' starts a comment that runs to the end of the line; blank lines are skipped.
struct InputEvent {
    enum class Kind { Tap, Press, Release, Space, Escape, LeftAlt, RightAlt, Click };
    std::uint64_t frame = 0; // 0 while given in seconds
    double seconds = -1;
    Kind kind = Kind::Tap;
    bool hasPosition = false;
    float x = 0, y = 0;
    std::string path; // of a click
};

// The screen point of the UI element at a path, or nothing when there is none.
struct ScreenPoint {
    float x = 0, y = 0;
};
using ElementLocator = std::function<std::optional<ScreenPoint>(const std::string& path)>;

class InputScript {
public:
    // Parses TEXT; on a bad line, returns false with ERROR naming the line by number and text.
    bool parse(const std::string& text, std::string& error);
    // The same for the file at PATH (a regular file or a pipe; a folder is refused).
    bool parseFile(const std::string& path, std::string& error);
    void add(InputEvent event) { events_.push_back(event); }

    // The input of FRAME (1-based), which ends at TIME seconds after FRAME_SECONDS of step.
    // Time-stamped events land on the first frame whose end reaches their time (0 s: frame 1).
    // LOCATE places clicks; a click it cannot place (or with no locator) is logged and dropped.
    platform::InputFrame frameInput(std::uint64_t frame, double frameEndTime, double frameSeconds,
                                    const ElementLocator& locate = {});

private:
    std::vector<InputEvent> events_;
    bool pointerHeld_ = false;
};

} // namespace corvalis_app
