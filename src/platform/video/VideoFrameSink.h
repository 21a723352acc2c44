#pragma once

#include <cstdint>
#include <span>

namespace platform {

class Texture;

// Where a decoder delivers the pictures of the frames it decodes: RGBA8, top row first,
// WIDTH x HEIGHT, to show in TARGET (a player's outputTexture()). The renderer's side
// uploads them to the GPU; the pixels are only read during the call.
class VideoFrameSink {
public:
    virtual ~VideoFrameSink() = default;
    virtual void showFrame(const Texture& target, int width, int height, std::span<const std::uint8_t> rgba) = 0;
};

} // namespace platform
