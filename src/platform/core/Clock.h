#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

class World;
struct InputFrame;

// The longest frame a free-running clock gives, and the longest slice of a frame one world
// step takes: longer stalls are clamped so physics does not explode.
inline constexpr double kMaxFrameSeconds = 0.1;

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
    // Long stalls (a debugger, a dragged window) are clamped to MAXDELTA.
    explicit RealTimeClock(double maxDelta = kMaxFrameSeconds) : maxDelta_(maxDelta) {}
    double nextFrameDelta() override;
    bool isDeterministic() const override { return false; }

private:
    using SteadyClock = std::chrono::steady_clock;
    double maxDelta_;
    SteadyClock::time_point last_{};
    bool started_ = false;
};

// Steps WORLD by a frame of DELTASECONDS: in equal slices of at most kMaxFrameSeconds, so a
// long frame (a stall a music clock catches up on) moves nothing further in one step than a
// capped frame does, and the line meets every wall on its way. INPUT goes to the first slice;
// the later ones see only what is still held.
void stepFrame(World& world, double deltaSeconds, const InputFrame& input);

// The frame time components read.
struct FrameTime {
    double deltaTime = 0;        // seconds this frame advanced
    double time = 0;             // seconds since the world started, at this frame
    double fixedDeltaTime = 1.0 / 120.0;
    std::uint64_t frameCount = 0;
};

} // namespace platform
