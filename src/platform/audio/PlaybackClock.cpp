#include "platform/audio/PlaybackClock.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioFormat.h"

namespace platform {
namespace {

constexpr double kNominalFramesPerNano = kOutputRate / 1e9;

} // namespace

double ClockFit::audibleFrame(std::int64_t nowNanos) const {
    const double estimate = frameAtBase + framesPerNano * static_cast<double>(nowNanos - baseNanos);
    return std::min(estimate, static_cast<double>(renderedFrames));
}

void PlaybackClock::reset() {
    count_ = 0;
    next_ = 0;
}

void PlaybackClock::observe(const DeviceTiming& timing, std::int64_t framesBefore) {
    const std::int64_t heard = framesBefore - timing.latencyFrames;
    interpolate_ = timing.interpolate;
    if (!interpolate_) {
        reset();
        exactLatency_ = timing.latencyFrames;
        line_ = ClockFit{static_cast<double>(heard), timing.nowNanos, 0.0, 0};
        return;
    }
    if (count_ > 0 && std::abs(line_.frameAtBase + line_.framesPerNano * static_cast<double>(timing.nowNanos - line_.baseNanos) -
                               static_cast<double>(heard)) > kResetFrames) {
        reset();
    }
    samples_[static_cast<std::size_t>(next_)] = Sample{timing.nowNanos, heard};
    next_ = (next_ + 1) % kWindow;
    count_ = std::min(count_ + 1, kWindow);
    refit();
}

void PlaybackClock::refit() {
    // Centre on the newest sample so the sums stay small and exact enough in double.
    const Sample& newest = samples_[static_cast<std::size_t>((next_ + kWindow - 1) % kWindow)];
    double sumT = 0;
    double sumF = 0;
    for (int i = 0; i < count_; ++i) {
        sumT += static_cast<double>(samples_[static_cast<std::size_t>(i)].nanos - newest.nanos);
        sumF += static_cast<double>(samples_[static_cast<std::size_t>(i)].frame - newest.frame);
    }
    const double meanT = sumT / count_;
    const double meanF = sumF / count_;
    double slope = kNominalFramesPerNano;
    if (count_ >= kMinSamplesForSlope) {
        double covariance = 0;
        double variance = 0;
        for (int i = 0; i < count_; ++i) {
            const double dt = static_cast<double>(samples_[static_cast<std::size_t>(i)].nanos - newest.nanos) - meanT;
            const double df = static_cast<double>(samples_[static_cast<std::size_t>(i)].frame - newest.frame) - meanF;
            covariance += dt * df;
            variance += dt * dt;
        }
        if (variance > 0) {
            slope = covariance / variance;
        }
    }
    // Least squares puts the line through the average pull, but pulls are only ever late, and a
    // late pull with a coarse latency report looks like audio running behind. The earliest pulls
    // tell the truth, so lift the line onto the upper edge of the samples; the very top few are
    // strays (a pull so late that its report rounded down a whole step).
    const double intercept = meanF - slope * meanT;
    for (int i = 0; i < count_; ++i) {
        const double dt = static_cast<double>(samples_[static_cast<std::size_t>(i)].nanos - newest.nanos);
        const double df = static_cast<double>(samples_[static_cast<std::size_t>(i)].frame - newest.frame);
        residuals_[static_cast<std::size_t>(i)] = df - (intercept + slope * dt);
    }
    const auto edge = residuals_.begin() + (count_ - 1) * kEdgePercent / 100;
    std::nth_element(residuals_.begin(), edge, residuals_.begin() + count_);
    line_.baseNanos = newest.nanos;
    line_.framesPerNano = slope;
    line_.frameAtBase = static_cast<double>(newest.frame) + intercept + *edge;
}

ClockFit PlaybackClock::fit(std::int64_t renderedFrames) const {
    ClockFit result = line_;
    result.renderedFrames = renderedFrames;
    if (!interpolate_) {
        result.frameAtBase = static_cast<double>(renderedFrames - exactLatency_);
    }
    return result;
}

} // namespace platform
