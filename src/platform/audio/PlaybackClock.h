#pragma once

#include <array>
#include <cstdint>

#include "platform/audio/DeviceTiming.h"

namespace platform {

// Where the device's output is now, as a line frames = frameAtBase + framesPerNano * (t - baseNanos),
// capped at what has been rendered. Published by the audio callback, read on the frame thread.
struct ClockFit {
    double frameAtBase = 0;
    std::int64_t baseNanos = 0;
    double framesPerNano = 0;        // 0: no interpolation (exact devices, or nothing observed yet)
    std::int64_t renderedFrames = 0; // total frames the mixer has produced

    // The output frame being heard at NOWNANOS (may be negative before the first one is heard).
    double audibleFrame(std::int64_t nowNanos) const;
};

// Estimates the audible output frame from the devices' reports. Each pull gives one sample
// (time, frames rendered so far - latency); a least-squares line through the most recent
// samples follows a device clock that runs fast or slow, and its upper edge discounts pulls
// that came late (with coarse latency reports they look like audio running behind).
// Owned by the audio callback; no allocation.
class PlaybackClock {
public:
    // Called at the start of each pull, before FRAMESBEFORE grows by the pulled period.
    void observe(const DeviceTiming& timing, std::int64_t framesBefore);
    // The estimate after the pull that rendered up to RENDEREDFRAMES.
    ClockFit fit(std::int64_t renderedFrames) const;

private:
    static constexpr int kWindow = 256;
    // Fewer samples than this give a noisy slope: the nominal rate is used instead.
    static constexpr int kMinSamplesForSlope = 32;
    // Percentile of the samples the line is lifted to (see refit()).
    static constexpr int kEdgePercent = 95;
    // A report this far off the line means the device stalled or restarted: start afresh.
    static constexpr double kResetFrames = 4800;

    void reset();
    void refit();

    struct Sample {
        std::int64_t nanos;
        std::int64_t frame;
    };
    std::array<Sample, kWindow> samples_{};
    std::array<double, kWindow> residuals_{};
    int count_ = 0;
    int next_ = 0;
    bool interpolate_ = true;
    std::int64_t exactLatency_ = 0;
    ClockFit line_{};
};

} // namespace platform
