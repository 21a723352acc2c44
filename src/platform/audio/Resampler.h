#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// High-quality sample-rate conversion of interleaved audio into 16-bit PCM, straight from the
// source samples with no float copy of a whole track (load time only, never in the callback).
// Returns the converted samples; empty when the input is empty or too short to leave a frame
// at toRate, or when the conversion fails (logged).
std::vector<std::int16_t> resampleToPcm16(std::span<const std::int16_t> samples, int channels, int fromRate, int toRate);
std::vector<std::int16_t> resampleToPcm16(std::span<const float> samples, int channels, int fromRate, int toRate);

} // namespace platform
