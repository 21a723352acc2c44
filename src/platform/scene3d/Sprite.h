#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/scene3d/Texture.h"

namespace platform {

// A part of a texture shown by UI images. `rect` is x, y, width, height in texture pixels
// from the top-left; `border` the unstretched edges of sliced images (left, bottom, right,
// top, pixels). Level data names a sprite by asset path: a .png shows the whole picture; a
// .json {"texture": PATH, "rect": [...], "border": [...], "pixelsPerUnit": N} cuts one out.
struct Sprite {
    std::shared_ptr<const Texture> texture;
    std::array<float, 4> rect{0, 0, 0, 0};
    std::array<float, 4> border{0, 0, 0, 0};
    float pixelsPerUnit = 100.0f;

    // The whole of TEXTURE; null when TEXTURE is.
    static std::shared_ptr<const Sprite> whole(std::shared_ptr<const Texture> texture);
};

// The asset loader; null with the reason in ERROR.
std::shared_ptr<const Sprite> loadSpriteAsset(const std::filesystem::path& file, std::string& error);

} // namespace platform
