#pragma once

#include <cstdint>

namespace platform {

// The one output format of the engine: everything is mixed at this rate, interleaved stereo
// float. Clips are converted to it when they are loaded, so the audio callback never resamples.
inline constexpr int kOutputRate = 48000;
inline constexpr int kOutputChannels = 2;

inline constexpr double secondsFromFrames(std::int64_t frames) { return static_cast<double>(frames) / kOutputRate; }

} // namespace platform
