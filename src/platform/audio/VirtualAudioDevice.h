#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace platform {

// A simulated sound card on a simulated steady clock, for tests and benchmarks of the
// playback clock. Its hardware plays frames at 48 kHz times (1 + skew) of steady time from a
// buffer of bufferPeriods periods; it pulls a period when one is free, late by a random
// jitter, and knows its hardware position only to the last whole burst of the report
// granularity (so its latency reports run high by up to that much).
// Everything it pulls is recorded, so a test can see what was being heard at any moment.
struct VirtualDeviceConfig {
    int periodFrames = 480;
    int bufferPeriods = 3;
    double skew = 0;           // 0.01: the hardware runs 1% fast
    double jitterSeconds = 0;  // each pull comes up to this late (below the buffer's slack)
    int reportGranularityFrames = 1; // the pointer moves in steps of this many frames
    std::uint64_t seed = 1;
};

class VirtualAudioDevice final : public AudioDevice {
public:
    VirtualAudioDevice(Mixer& mixer, VirtualDeviceConfig config);

    std::string description() const override { return "virtual"; }
    std::int64_t nowNanos() const override { return nanos_; }
    // Moves the simulated clock on, making every pull that falls due meanwhile.
    void advance(double seconds) override;

    // The hardware's true position now, in output frames (fractional).
    double heardFrames() const;
    // Everything pulled so far, interleaved stereo.
    const std::vector<float>& recorded() const { return recorded_; }

private:
    double dueSeconds(std::int64_t period) const;
    void pull();

    Mixer& mixer_;
    VirtualDeviceConfig config_;
    double rate_;
    std::int64_t nanos_ = 0;
    std::int64_t periods_ = 0;
    double lastPullSeconds_ = 0;
    double nextPullSeconds_ = 0;
    std::uint64_t random_;
    std::vector<float> recorded_;
};

} // namespace platform
