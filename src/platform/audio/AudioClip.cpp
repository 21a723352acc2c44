/*
 * Turns sample buffers into the immutable stereo clips that the mixer plays. Both factories take
 * the same path: check the format, bring the samples to kOutputRate, then widen them to stereo, so
 * a mono source is resampled as one channel and duplicated afterwards. A format that fails the
 * check yields a clip without frames, so callers hold a clip object either way.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioFormat.h"
#include "platform/audio/Resampler.h"
#include "platform/core/Assert.h"

namespace platform {
namespace {

// Full scale is 32768, one more than the largest 16-bit value, hence the clamp: 1.0 becomes 32767,
// -1.0 becomes -32768 and 0.5 becomes 16384.
std::int16_t toPcm16(float value) {
    const float scaled = std::round(value * 32768.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// Relies on validFormat() having limited CHANNELS to 1 or 2. Stereo input is reused, less an
// unpaired last sample (7 samples become 6, or 3 frames); mono a, b becomes a, a, b, b.
std::vector<std::int16_t> toStereo(std::vector<std::int16_t> samples, int channels) {
    if (channels == 2) {
        samples.resize(samples.size() - samples.size() % 2);
        return samples;
    }
    std::vector<std::int16_t> stereo(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        stereo[2 * i] = stereo[2 * i + 1] = samples[i];
    }
    return stereo;
}

bool validFormat(int channels, int sampleRate) {
    const bool valid = (channels == 1 || channels == 2) && sampleRate > 0;
    check(valid, "audio clip: 1 or 2 channels and a positive rate");
    return valid;
}

} // namespace

AudioClip::AudioClip(std::string name, std::vector<std::int16_t> stereo, int sourceRate)
    : name_(std::move(name)), samples_(std::move(stereo)), sourceRate_(sourceRate) {}

double AudioClip::lengthSeconds() const { return secondsFromFrames(frames()); }

std::shared_ptr<const AudioClip> AudioClip::silent(std::string name) {
    return std::make_shared<const AudioClip>(std::move(name), std::vector<std::int16_t>{}, kOutputRate);
}

std::shared_ptr<const AudioClip> AudioClip::fromPcm(std::string name, std::vector<std::int16_t> samples, int channels,
                                                    int sampleRate) {
    if (!validFormat(channels, sampleRate)) {
        return silent(std::move(name));
    }
    if (sampleRate != kOutputRate) {
        samples = resampleToPcm16(samples, channels, sampleRate, kOutputRate);
    }
    // Passes the source's rate, not kOutputRate: the samples are converted by now, and
    // sourceRate() reports what they came from.
    return std::make_shared<const AudioClip>(std::move(name), toStereo(std::move(samples), channels), sampleRate);
}

std::shared_ptr<const AudioClip> AudioClip::fromFloat(std::string name, std::span<const float> samples, int channels,
                                                      int sampleRate) {
    if (!validFormat(channels, sampleRate)) {
        return silent(std::move(name));
    }
    std::vector<std::int16_t> pcm;
    if (sampleRate == kOutputRate) {
        pcm.resize(samples.size());
        std::transform(samples.begin(), samples.end(), pcm.begin(), toPcm16);
    } else {
        // The resampler delivers 16-bit samples itself, so toPcm16() is needed only when the rate
        // stays as it is.
        pcm = resampleToPcm16(samples, channels, sampleRate, kOutputRate);
    }
    return std::make_shared<const AudioClip>(std::move(name), toStereo(std::move(pcm), channels), sampleRate);
}

} // namespace platform
