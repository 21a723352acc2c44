#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/RenderTypes.h"

namespace platform::gfx {

// An RGBA8 picture, top row first (as it appears on screen).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // Colour at (x, y) from the top-left, channels 0..1.
    Color pixel(int x, int y) const;
};

// Writes `image` as PNG; false (and a log line) when it cannot be written.
bool writePng(const Image& image, const std::string& path);

} // namespace platform::gfx
