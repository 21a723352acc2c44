#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What the clip loader's decoders share; not part of the audio interface.
namespace platform::clip_decoding {

struct Pcm {
    std::vector<std::int16_t> samples; // interleaved
    int channels = 0;
    std::int64_t rate = 0; // as the header says it, unchecked until refusal() passed it

    std::int64_t frames() const { return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0; }
};

// Why a clip plays as silence, as a decoder found it: decodeClip logs the line once and hands
// the cause alone to a caller that asks for it.
struct Silence {
    std::string line;
    std::string cause;
};

Silence cannotDecode(const std::string& name, const std::string& why);
Silence refused(const std::string& name, const std::string& why);

// The most frames at RATE (within the accepted rates) that stay within kMaxClipFrames once resampled.
std::int64_t maxSourceFrames(std::int64_t rate);
std::string tooLong();

// Why a clip of this shape is not loaded; nullopt when it is. Decoders ask before decoding
// with what their header claims, and decodeClip asks again of every decoder's output.
std::optional<std::string> refusal(int channels, std::int64_t rate, std::int64_t frames);

// FLAC and MPEG audio (MP3), through libsndfile.
bool looksLikeFlac(std::span<const std::byte> bytes);
bool looksLikeMpeg(std::span<const std::byte> bytes);
std::optional<Pcm> decodeWithSndfile(std::span<const std::byte> bytes, const std::string& name, Silence& silence);

} // namespace platform::clip_decoding
