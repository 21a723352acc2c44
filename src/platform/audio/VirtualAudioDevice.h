#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Clock.h"

namespace platform {

// A simulated sound card on a simulated steady clock, for tests and benchmarks of the
// playback clock. Its hardware plays frames at 48 kHz times (1 + skew) of steady time from a
// buffer of bufferPeriods periods; it pulls a period when one is free, late by a random
// jitter, and knows its hardware position only to the last whole burst of the report
// granularity (so its latency reports run high by up to that much).
// Everything it pulls is recorded, so a test can see what was being heard at any moment.
// Like a real card it keeps its own time: frame time does not move it, run() does.
struct VirtualDeviceConfig {
    int periodFrames = 480;
    int bufferPeriods = 3;
    double skew = 0;           // 0.01: the hardware runs 1% fast
    double jitterSeconds = 0;  // each pull comes up to this late (below the buffer's slack)
    int reportGranularityFrames = 1; // the pointer moves in steps of this many frames
    std::uint64_t seed = 1;
    bool record = true; // off for long runs that only need positions
    bool heard = true;  // off: stands for a driver that plays to no one
};

class VirtualAudioDevice final : public AudioDevice {
public:
    VirtualAudioDevice(Mixer& mixer, VirtualDeviceConfig config);

    std::string description() const override { return "virtual"; }
    bool heard() const override { return config_.heard; }
    std::int64_t nowNanos() const override { return nanos_; }
    // Frame time: ignored, the card plays on its own clock.
    void advance(double) override {}
    // Moves the simulated steady clock on, making every pull that falls due meanwhile.
    void run(double seconds);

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
    std::vector<float> scratch_;
};

// A frame loop stalled once: at a steady time it takes this much longer than its frames.
struct FrameStall {
    double atSeconds = 0;
    double seconds = 0;
};

// The steady clock of a simulated frame loop that plays through a VirtualAudioDevice: frames
// of 1 / framesPerSecond, except that the first frame to end at or after a stall's time lasts
// the stall longer. Each delta it hands out runs the device on by as much, so the simulated
// card plays on through a stalled frame just as a real one does on its own thread.
class SimulatedFrameClock final : public Clock {
public:
    SimulatedFrameClock(VirtualAudioDevice& device, double framesPerSecond, std::vector<FrameStall> stalls = {});
    double nextFrameDelta() override;
    bool isDeterministic() const override { return true; }
    double nowSeconds() const { return now_; }

private:
    VirtualAudioDevice& device_;
    double step_;
    std::vector<FrameStall> stalls_; // those still to come, latest first
    double now_ = 0;
};

} // namespace platform
