/*
 * Simulates a sound card and the frame loop that drives it, with no real time involved.
 * SimulatedFrameClock hands out frame lengths and runs the device on by the same amount; run()
 * steps the simulated time from one due pull to the next, and pull() renders a period through the
 * mixer and schedules its successor.
 */
#include "platform/audio/VirtualAudioDevice.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "platform/audio/AudioFormat.h"
#include "platform/audio/Mixer.h"

namespace platform {
namespace {

// splitmix64: a fixed generator, so a seed gives the same run on every machine.
double nextUnit(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

} // namespace

VirtualAudioDevice::VirtualAudioDevice(Mixer& mixer, VirtualDeviceConfig config)
    : mixer_(mixer), config_(config), rate_(kOutputRate * (1.0 + config.skew)), random_(config.seed) {
    nextPullSeconds_ = dueSeconds(0);
}

double VirtualAudioDevice::heardFrames() const { return rate_ * static_cast<double>(nanos_) * 1e-9; }

double VirtualAudioDevice::dueSeconds(std::int64_t period) const {
    // Period k can be pulled once the hardware has freed its place in the buffer.
    const auto freed = static_cast<double>(period - config_.bufferPeriods + 1) * config_.periodFrames;
    // With the default config periods 0 to 2 are due at once and fill the buffer; period 3 is due
    // at 480 / 48000 s = 10 ms.
    return std::max(0.0, freed / rate_);
}

void VirtualAudioDevice::run(double seconds) {
    const double end = static_cast<double>(nanos_) * 1e-9 + seconds;
    while (nextPullSeconds_ <= end) {
        // The clock moves to the pull's own time first, so the mixer is given that moment and not
        // the end of the run.
        nanos_ = std::max(nanos_, static_cast<std::int64_t>(std::llround(nextPullSeconds_ * 1e9)));
        pull();
    }
    nanos_ = std::max(nanos_, static_cast<std::int64_t>(std::llround(end * 1e9)));
}

void VirtualAudioDevice::pull() {
    const std::int64_t rendered = periods_ * config_.periodFrames;
    // The hardware pointer moves in bursts: it shows the last whole burst played.
    const std::int64_t granularity = std::max(1, config_.reportGranularityFrames);
    // With a granularity of 480 and 1000 frames heard the pointer shows 960, so the reported
    // latency is 40 frames too high.
    const auto pointer = static_cast<std::int64_t>(std::floor(heardFrames() / static_cast<double>(granularity))) * granularity;
    const std::int64_t reported = rendered - pointer;

    const auto samples = static_cast<std::size_t>(config_.periodFrames) * kOutputChannels;
    std::span<float> period;
    if (config_.record) {
        recorded_.resize(recorded_.size() + samples);
        period = std::span(recorded_).last(samples);
    } else {
        scratch_.resize(samples);
        period = scratch_;
    }
    mixer_.render(period, DeviceTiming{nanos_, reported, true});

    lastPullSeconds_ = static_cast<double>(nanos_) * 1e-9;
    ++periods_;
    const double late = nextUnit(random_) * config_.jitterSeconds;
    // Jitter is added to the ideal due time, so lateness does not build up. The maximum keeps
    // pulls in order after a very late one.
    nextPullSeconds_ = std::max(lastPullSeconds_, dueSeconds(periods_) + late);
}

SimulatedFrameClock::SimulatedFrameClock(VirtualAudioDevice& device, double framesPerSecond, std::vector<FrameStall> stalls)
    : device_(device), step_(1.0 / framesPerSecond), stalls_(std::move(stalls)) {
    // Latest first, so the next stall is at the back and pop_back() removes it.
    std::sort(stalls_.begin(), stalls_.end(),
              [](const FrameStall& a, const FrameStall& b) { return a.atSeconds > b.atSeconds; });
}

double SimulatedFrameClock::nextFrameDelta() {
    double delta = step_;
    if (!stalls_.empty() && now_ + step_ >= stalls_.back().atSeconds) {
        delta += stalls_.back().seconds;
        stalls_.pop_back();
    }
    now_ += delta;
    device_.run(delta);
    return delta;
}

} // namespace platform
