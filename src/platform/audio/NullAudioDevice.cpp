/*
 * Turns elapsed time or a frame count into a target total of frames, then renders through the
 * mixer until that total is reached. Both entry points share the running time and the pulled
 * count, and neither ever goes down.
 */
#include "platform/audio/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioFormat.h"
#include "platform/audio/Mixer.h"

namespace platform {
namespace {

constexpr std::int64_t kMaxPull = 4096;
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// The frame count nearest to NANOS, without overflowing 64 bits on long runs.
std::int64_t framesAt(std::int64_t nanos) {
    // Whole seconds and the remainder are scaled apart to keep the products small; the added half
    // second's worth rounds to the nearest frame.
    return nanos / kNanosPerSecond * kOutputRate +
           (nanos % kNanosPerSecond * kOutputRate + kNanosPerSecond / 2) / kNanosPerSecond;
}

// The exact time of frame FRAMES, rounded up to a whole nanosecond.
std::int64_t nanosFor(std::int64_t frames) {
    return frames / kOutputRate * kNanosPerSecond + (frames % kOutputRate * kNanosPerSecond + kOutputRate - 1) / kOutputRate;
}

} // namespace

NullAudioDevice::NullAudioDevice(Mixer& mixer) : mixer_(mixer), scratch_(kMaxPull * kOutputChannels) {}

void NullAudioDevice::advance(double seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(seconds > 0)) {
        return;
    }
    nanos_ += std::llround(seconds * kNanosPerSecond);
    pullUpTo(framesAt(nanos_));
}

void NullAudioDevice::advanceFrames(std::int64_t frames) {
    if (frames <= 0) {
        return;
    }
    const std::int64_t target = pulled_ + frames;
    nanos_ = std::max(nanos_, nanosFor(target));
    pullUpTo(target);
}

void NullAudioDevice::pullUpTo(std::int64_t frames) {
    while (pulled_ < frames) {
        // The scratch buffer holds kMaxPull frames, so a request for 10000 is rendered as 4096,
        // 4096 and 1808, all stamped with the same final time.
        const std::int64_t chunk = std::min(kMaxPull, frames - pulled_);
        mixer_.render(std::span(scratch_).first(static_cast<std::size_t>(chunk * kOutputChannels)),
                      DeviceTiming{nanos_, 0, false});
        pulled_ += chunk;
    }
}

} // namespace platform
