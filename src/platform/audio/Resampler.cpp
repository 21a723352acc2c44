#include "platform/audio/Resampler.h"

#include <soxr.h>

#include <cmath>
#include <string>

#include "platform/core/Log.h"

namespace platform {
namespace {

std::vector<std::int16_t> resample(const void* samples, std::size_t count, soxr_datatype_t type, int channels,
                                   int fromRate, int toRate) {
    const std::size_t inFrames = count / static_cast<std::size_t>(channels);
    // A few frames at a high rate can round to none: soxr would then write to no buffer.
    const auto outFrames = static_cast<std::size_t>(std::llround(static_cast<double>(inFrames) * toRate / fromRate));
    if (outFrames == 0) {
        return {};
    }
    std::vector<std::int16_t> out(outFrames * static_cast<std::size_t>(channels));
    // No dither: the same clip always loads to the same samples.
    soxr_io_spec_t io = soxr_io_spec(type, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    std::size_t done = 0;
    const soxr_error_t error = soxr_oneshot(fromRate, toRate, static_cast<unsigned>(channels), samples, inFrames, nullptr,
                                            out.data(), outFrames, &done, &io, &quality, nullptr);
    if (error) {
        Log::write(std::string("audio: resampling failed: ") + error);
        return {};
    }
    out.resize(done * static_cast<std::size_t>(channels));
    return out;
}

} // namespace

std::vector<std::int16_t> resampleToPcm16(std::span<const std::int16_t> samples, int channels, int fromRate, int toRate) {
    return resample(samples.data(), samples.size(), SOXR_INT16_I, channels, fromRate, toRate);
}

std::vector<std::int16_t> resampleToPcm16(std::span<const float> samples, int channels, int fromRate, int toRate) {
    return resample(samples.data(), samples.size(), SOXR_FLOAT32_I, channels, fromRate, toRate);
}

} // namespace platform
