#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioFormat.h"
#include "LogCapture.h"

namespace audio_test {

// A clip whose every frame spells its own index (left: index mod 32768, right: index / 32768),
// so the output shows exactly which clip frame was played where.
inline std::shared_ptr<const platform::AudioClip> indexClip(std::int64_t frames) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t i = 0; i < frames; ++i) {
        samples[static_cast<std::size_t>(2 * i)] = static_cast<std::int16_t>(i % 32768);
        samples[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::int16_t>(i / 32768);
    }
    return platform::AudioClip::fromPcm("index", std::move(samples), 2, platform::kOutputRate);
}

// The clip frame an output frame of an index clip played at volume 1 carries.
inline std::int64_t indexAt(const std::vector<float>& interleaved, std::int64_t frame) {
    const auto low = std::lround(interleaved[static_cast<std::size_t>(2 * frame)] * 32768.0f);
    const auto high = std::lround(interleaved[static_cast<std::size_t>(2 * frame + 1)] * 32768.0f);
    return high * 32768 + low;
}

inline std::shared_ptr<const platform::AudioClip> constantClip(std::int16_t value, std::int64_t frames) {
    return platform::AudioClip::fromPcm("constant", std::vector<std::int16_t>(static_cast<std::size_t>(frames) * 2, value),
                                        2, platform::kOutputRate);
}

inline std::vector<float> sine(double hertz, double seconds, int rate, float amplitude = 0.5f) {
    std::vector<float> samples(static_cast<std::size_t>(std::llround(seconds * rate)));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / rate));
    }
    return samples;
}

using corvalis_test::LogCapture;

} // namespace audio_test
