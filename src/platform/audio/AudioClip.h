#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Decoded sound, immutable once made: interleaved stereo 16-bit PCM at kOutputRate.
// Shared by shared_ptr between the asset that names it and every voice that plays it;
// the mixer keeps a voice's clip alive until the audio callback has let go of it.
class AudioClip {
public:
    // Takes interleaved PCM of any rate and 1 or 2 channels; converts it to the output
    // format (mono is duplicated, other rates are resampled). CHANNELS outside 1..2 or a
    // rate of 0 or below is a programmer error; the result is then silent.
    static std::shared_ptr<const AudioClip> fromPcm(std::string name, std::vector<std::int16_t> samples, int channels,
                                                    int sampleRate);
    static std::shared_ptr<const AudioClip> fromFloat(std::string name, std::span<const float> samples,
                                                      int channels, int sampleRate);
    // A clip of length 0: what a sound that cannot be decoded plays as.
    static std::shared_ptr<const AudioClip> silent(std::string name);

    const std::string& name() const { return name_; }
    std::int64_t frames() const { return static_cast<std::int64_t>(samples_.size() / 2); }
    double lengthSeconds() const;
    // Rate of the source before conversion (kOutputRate for silent clips).
    int sourceRate() const { return sourceRate_; }
    // Interleaved left/right pairs, frames() of them.
    std::span<const std::int16_t> samples() const { return samples_; }

    AudioClip(std::string name, std::vector<std::int16_t> stereo, int sourceRate);

private:
    std::string name_;
    std::vector<std::int16_t> samples_;
    int sourceRate_;
};

} // namespace platform
