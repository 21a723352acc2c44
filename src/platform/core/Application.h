#pragma once

#include <optional>

#include "platform/core/WorldSystem.h"

namespace platform {

// What game code asks of the application that runs it: world().system<Application>(). The
// play loop reads the requests between frames and honours them; headless runs on the
// deterministic clock leave them unread, so their frames stay the same.
class Application final : public WorldSystem {
public:
    // Below 10 frames per second real-time frames are clamped (RealTimeClock) and the game
    // slows down; above 1000 there is nothing left to sleep.
    static constexpr int kMinFrameRate = 10;
    static constexpr int kMaxFrameRate = 1000;
    // What the play loop paces to when the display gives no vertical sync and nobody asked.
    static constexpr int kDefaultFrameRate = 120;

    explicit Application(World& /*world*/) {}

    // Frames per second the game would like from now on. Outside kMinFrameRate..kMaxFrameRate
    // it is clamped, with a log line.
    void requestFrameRate(int framesPerSecond);
    // The latest request; nothing until the game makes one.
    std::optional<int> requestedFrameRate() const { return frameRate_; }

private:
    std::optional<int> frameRate_;
};

} // namespace platform
