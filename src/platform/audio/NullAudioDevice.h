#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace platform {

// The headless device: no sound, no thread. The frame loop says how much time passed and it
// pulls exactly that many frames on the calling thread, so with the deterministic clock every
// position is exact and every run identical. Time is kept in whole nanoseconds and the frames
// due are the whole number nearest time * rate, so steps that are not whole frames never drift.
class NullAudioDevice final : public AudioDevice {
public:
    explicit NullAudioDevice(Mixer& mixer);

    std::string description() const override { return "null (headless)"; }
    std::int64_t nowNanos() const override { return nanos_; }
    void advance(double seconds) override;
    bool followsFrameTime() const override { return true; }
    void advanceFrames(std::int64_t frames);

    std::int64_t framesPulled() const { return pulled_; }

private:
    void pullUpTo(std::int64_t frames);

    Mixer& mixer_;
    std::int64_t nanos_ = 0;
    std::int64_t pulled_ = 0;
    std::vector<float> scratch_;
};

} // namespace platform
