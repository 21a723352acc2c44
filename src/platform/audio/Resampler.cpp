#include "platform/audio/Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"

namespace platform {
namespace {

constexpr std::size_t kPieceFrames = 65536;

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
    soxr_error_t error = nullptr;
    const soxr_t resampler =
        soxr_create(fromRate, toRate, static_cast<unsigned>(channels), &error, &io, &quality, nullptr);
    if (error) {
        Log::write(std::string("audio: resampling failed: ") + error);
        return {};
    }
    // In pieces: given a whole song at once, the resampler's queue grows by reallocation,
    // which costs minutes on a long song.
    const std::size_t bytesPerFrame = (type == SOXR_FLOAT32_I ? sizeof(float) : sizeof(std::int16_t)) *
                                      static_cast<std::size_t>(channels);
    const auto* input = static_cast<const unsigned char*>(samples);
    std::size_t read = 0;
    std::size_t written = 0;
    while (!error && written < outFrames) {
        const std::size_t piece = std::min<std::size_t>(kPieceFrames, inFrames - read);
        std::size_t used = 0;
        std::size_t made = 0;
        // An empty piece tells the resampler the input has ended, so it flushes what it holds.
        error = soxr_process(resampler, piece > 0 ? input + read * bytesPerFrame : nullptr, piece, &used,
                             out.data() + written * static_cast<std::size_t>(channels), outFrames - written, &made);
        read += used;
        written += made;
        if (piece == 0 && made == 0) {
            break;
        }
    }
    soxr_delete(resampler);
    if (error) {
        Log::write(std::string("audio: resampling failed: ") + error);
        return {};
    }
    out.resize(written * static_cast<std::size_t>(channels));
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
