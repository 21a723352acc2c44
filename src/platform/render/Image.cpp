/*
 * Reads single pixels from an RGBA8 picture and saves whole pictures as PNG, logging each failure.
 */
#include "platform/render/Image.h"

#include <stb_image_write.h>

#include "platform/core/Log.h"

namespace platform::gfx {

Color Image::pixel(int x, int y) const {
    // Rows are packed without padding: with width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 =
    // 36. The coordinates must lie inside the picture.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[at] / 255.0f, rgba[at + 1] / 255.0f, rgba[at + 2] / 255.0f, rgba[at + 3] / 255.0f};
}

bool writePng(const Image& image, const std::string& path) {
    // The PNG writer gets only a pointer and trusts the sizes, so the buffer must match them
    // exactly.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        logLine("render: no picture to write to " + path);
        return false;
    }
    if (stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) == 0) {
        logLine("render: cannot write PNG " + path);
        return false;
    }
    return true;
}

} // namespace platform::gfx
