#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/audio/AudioClip.h"

namespace platform {

// Decodes Ogg Vorbis or WAV (PCM 8/16/24/32-bit or 32-bit float, 1 or 2 channels), told
// apart by their first bytes. Never fails: a file that cannot be read or decoded is logged
// with its path and comes back as a silent clip of length 0. A stream damaged part-way keeps
// what decoded before the damage, and that is logged too.
std::shared_ptr<const AudioClip> loadClip(const std::filesystem::path& path);
// The same for bytes already in memory; NAME is what the log and the clip are called.
std::shared_ptr<const AudioClip> decodeClip(std::span<const std::byte> bytes, const std::string& name);

} // namespace platform
