#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/WorldSystem.h"

namespace platform {

// What game code asks of the application that runs it: world().system<Application>(). The
// play loop reads the requests between frames and honours them; headless runs on the
// deterministic clock leave the frame rate unread, so their frames stay the same.
class Application final : public WorldSystem {
public:
    // Below 10 frames per second real-time frames are clamped (RealTimeClock) and the game
    // slows down; above 1000 there is nothing left to sleep.
    static constexpr int kMinFrameRate = 10;
    static constexpr int kMaxFrameRate = 1000;
    // What the play loop paces to when the display gives no vertical sync and nobody asked.
    static constexpr int kDefaultFrameRate = 120;

    // Opens a link in the system's web browser; false when the system refused it.
    using LinkOpener = std::function<bool(const std::string& url)>;

    explicit Application(World& /*world*/) {}

    // Frames per second the game would like from now on. Outside kMinFrameRate..kMaxFrameRate
    // it is clamped, with a log line.
    void requestFrameRate(int framesPerSecond);
    // The latest request; nothing until the game makes one.
    std::optional<int> requestedFrameRate() const { return frameRate_; }

    // Asks the loop to end after this frame. Whoever asks saves what must be kept first:
    // the loop only stops.
    void requestQuit();
    bool quitRequested() const { return quitRequested_; }

    // Every request is logged ("application: open link URL"). Only http and https links with
    // something after the scheme are passed on; with no opener installed (a headless run)
    // the log is all that happens.
    void openLink(const std::string& url);
    // The play loop installs the system's browser here.
    void setLinkOpener(LinkOpener opener) { linkOpener_ = std::move(opener); }

private:
    std::optional<int> frameRate_;
    bool quitRequested_ = false;
    LinkOpener linkOpener_;
};

} // namespace platform
