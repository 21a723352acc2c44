#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioFormat.h"

namespace platform {

// What the loader accepts, whatever the format: a header may claim any rate and length, and
// the loader must neither allocate nor work without bound for it. A clip outside these is
// refused before decoding when its header gives its rate and length, and in any case once
// decoded.
inline constexpr std::int64_t kMinClipRate = 8000;
inline constexpr std::int64_t kMaxClipRate = 384000;
inline constexpr int kMaxClipMinutes = 25;
// In frames at the output rate, after resampling: 288 MB of stereo 16-bit PCM.
inline constexpr std::int64_t kMaxClipFrames = std::int64_t{kMaxClipMinutes} * 60 * kOutputRate;
static_assert(kMaxClipFrames >= std::int64_t{20} * 60 * kOutputRate, "a 20-minute song must load");

// Decodes Ogg Vorbis, WAV (PCM 8/16/24/32-bit or 32-bit float), FLAC or MP3, 1 or 2 channels, told
// apart by their first bytes. Never fails: a file that cannot be read or decoded, or is
// refused by the bounds above, is logged with its path and the cause and comes back as a
// silent clip of length 0, as does one that holds no sound. A stream damaged part-way keeps
// what decoded before the damage, and that is logged too. WHYSILENT, when given, receives the
// cause of a silent clip (and is left alone for a clip that holds sound).
std::shared_ptr<const AudioClip> loadClip(const std::filesystem::path& path, std::string* whySilent = nullptr);
// The same for bytes already in memory; NAME is what the log and the clip are called.
std::shared_ptr<const AudioClip> decodeClip(std::span<const std::byte> bytes, const std::string& name,
                                            std::string* whySilent = nullptr);

} // namespace platform
