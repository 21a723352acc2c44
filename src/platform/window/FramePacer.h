#pragma once

#include <chrono>
#include <optional>

namespace platform {

// Where the pacer reads the time and how it waits: the steady clock and the thread's sleep
// in play, a scripted clock in tests.
class PacingTimer {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~PacingTimer() = default;
    virtual TimePoint now() = 0;
    virtual void sleepUntil(TimePoint when) = 0;
    // One step of the short spin that ends a sleep.
    virtual void yield() = 0;
};

class SteadyPacingTimer final : public PacingTimer {
public:
    TimePoint now() override;
    void sleepUntil(TimePoint when) override;
    void yield() override;
};

// Paces the real-time play loop. While the display's vertical sync really holds each swap
// back, the display sets the pace, and the pacer sleeps only for a target below the refresh
// rate. Without vertical sync, for frames that did not reach the display, or once swaps keep
// returning far faster than the refresh interval (some drivers accept a swap interval and
// ignore it), it sleeps every frame to the target rate: most of the wait asleep, the last
// fraction of a millisecond in a short spin, so frames start on time without a busy loop.
class FramePacer {
public:
    using Duration = std::chrono::steady_clock::duration;
    // Frames this much faster than the refresh interval, this many times in a row, cannot
    // come from a swap that waits (a swap chain queues two or three at most).
    static constexpr double kFastFrameShare = 0.5;
    static constexpr int kFastFramesToGiveUp = 8;
    // Sleeps end this early and spin the rest: the kernel wakes a sleeper up to ~0.1 ms late.
    static constexpr Duration kSpin = std::chrono::microseconds(200);

    // VSYNC: the window's swap interval is set. REFRESH_HZ: the display's rate, 0 when unknown
    // (then taken as 60).
    FramePacer(PacingTimer& timer, bool vsync, int refreshHz, int targetFramesPerSecond);

    void setTargetRate(int framesPerSecond);
    // Once a frame, after its swap: returns when the next frame is due. PRESENTED: the frame
    // reached the display (not skipped for a minimised window), so its timing tells about vsync.
    void endFrame(bool presented = true);
    // False once the pacer has found the swap not waiting, or when there was no vsync.
    bool pacedByDisplay() const { return pacedByDisplay_; }

private:
    void judgeVsync(Duration framePeriod);
    void sleepUntil(PacingTimer::TimePoint due);

    PacingTimer& timer_;
    bool pacedByDisplay_;
    Duration refreshInterval_;
    Duration targetPeriod_;
    std::optional<PacingTimer::TimePoint> lastFrameEnd_;  // when the previous frame was presented
    std::optional<PacingTimer::TimePoint> lastDue_;   // when the previous frame was due
    int fastFramesInARow_ = 0;
};

} // namespace platform
