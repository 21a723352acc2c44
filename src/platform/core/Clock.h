#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Where frame times come from. The deterministic clock gives every frame the same step, so
// every run with the same inputs is identical; the real-time clock measures wall time.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the previous call (the first call gives one nominal frame).
    virtual double nextFrameDelta() = 0;
    virtual bool isDeterministic() const = 0;
};

class FixedStepClock final : public Clock {
public:
    explicit FixedStepClock(double framesPerSecond = 120.0) : step_(1.0 / framesPerSecond) {}
    double nextFrameDelta() override { return step_; }
    bool isDeterministic() const override { return true; }
    double step() const { return step_; }

private:
    double step_;
};

class RealTimeClock final : public Clock {
public:
    // Long stalls (a debugger, a dragged window) are clamped so physics does not explode.
    explicit RealTimeClock(double maxDelta = 0.1) : maxDelta_(maxDelta) {}
    double nextFrameDelta() override;
    bool isDeterministic() const override { return false; }

private:
    using SteadyClock = std::chrono::steady_clock;
    double maxDelta_;
    SteadyClock::time_point last_{};
    bool started_ = false;
};

// The frame time components read.
struct FrameTime {
    double deltaTime = 0;        // seconds this frame advanced
    double time = 0;             // seconds since the world started, at this frame
    double fixedDeltaTime = 1.0 / 120.0;
    std::uint64_t frameCount = 0;
};

} // namespace platform
