#pragma once

#include "platform/render/RenderTypes.h"

namespace platform::gfx {

// What a surface looks like. `color` multiplies the texture; emission adds
// `emissionColor` on top of the lit result (the glow keyword). Alpha counts only when
// `transparent` is set: such surfaces are drawn after the opaque ones, back to front.
struct Material {
    Color color;
    TextureId texture = kNoTexture;
    bool emission = false;
    Color emissionColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool transparent = false;
    // Ignores lights and shadows (markers, effects); fog still applies.
    bool unlit = false;
    Vec2 textureScale{1.0f, 1.0f};
    Vec2 textureOffset{0.0f, 0.0f};
};

} // namespace platform::gfx
