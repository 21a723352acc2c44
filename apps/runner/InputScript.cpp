#include "InputScript.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace corvalis_app {
namespace {

const std::map<std::string, InputEvent::Kind>& eventNames() {
    static const std::map<std::string, InputEvent::Kind> names = {
        {"tap", InputEvent::Kind::Tap},         {"press", InputEvent::Kind::Press},
        {"release", InputEvent::Kind::Release}, {"space", InputEvent::Kind::Space},
        {"escape", InputEvent::Kind::Escape},   {"lalt", InputEvent::Kind::LeftAlt},
        {"ralt", InputEvent::Kind::RightAlt}};
    return names;
}

bool parseWhen(const std::string& word, InputEvent& event) {
    if (!word.empty() && word.back() == 's') {
        try {
            std::size_t used = 0;
            double seconds = std::stod(word.substr(0, word.size() - 1), &used);
            if (used != word.size() - 1 || !std::isfinite(seconds) || seconds < 0) {
                return false;
            }
            event.seconds = seconds;
            return true;
        } catch (...) {
            return false;
        }
    }
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), event.frame);
    return ec == std::errc() && end == word.data() + word.size() && event.frame > 0;
}

} // namespace

bool InputScript::parse(const std::string& text, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string when, what;
        if (!(words >> when) || when.front() == '#') {
            continue;
        }
        InputEvent event;
        if (!parseWhen(when, event)) {
            error = "line " + std::to_string(number) + ": expected a frame number or a time like 1.5s, got '" + when +
                    "'";
            return false;
        }
        if (!(words >> what) || !eventNames().count(what)) {
            error = "line " + std::to_string(number) +
                    ": expected tap, press, release, space, escape, lalt or ralt";
            return false;
        }
        event.kind = eventNames().at(what);
        float x = 0, y = 0;
        if (words >> x) {
            if (!(words >> y)) {
                error = "line " + std::to_string(number) + ": a position needs both x and y";
                return false;
            }
            event.hasPosition = true;
            event.x = x;
            event.y = y;
        }
        std::string extra;
        if (words >> extra) {
            error = "line " + std::to_string(number) + ": unexpected '" + extra + "'";
            return false;
        }
        events_.push_back(event);
    }
    return true;
}

bool InputScript::parseFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open input script '" + path + "'";
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return parse(buffer.str(), error);
}

platform::InputFrame InputScript::frameInput(std::uint64_t frame, double frameEndTime, double frameSeconds) {
    platform::InputFrame input;
    constexpr double kTolerance = 1e-9;
    for (const auto& event : events_) {
        bool due = event.seconds >= 0
                       ? (event.seconds <= frameEndTime + kTolerance && event.seconds > frameEndTime - frameSeconds + kTolerance)
                       : event.frame == frame;
        if (!due) {
            continue;
        }
        if (event.hasPosition) {
            input.pointerX = event.x;
            input.pointerY = event.y;
            input.pointerHasPosition = true;
        }
        switch (event.kind) {
        case InputEvent::Kind::Tap:
            input.pointerPressed = true;
            input.pointerReleased = true;
            break;
        case InputEvent::Kind::Press:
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
    input.pointerHeld = pointerHeld_;
    return input;
}

} // namespace corvalis_app
