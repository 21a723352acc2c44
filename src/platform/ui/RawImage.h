#pragma once

#include "platform/core/Asset.h"
#include "platform/scene3d/Texture.h"
#include "platform/ui/Graphic.h"

namespace platform {

// A whole texture stretched over the object's rectangle; none draws the plain colour.
class RawImage : public Graphic {
public:
    Asset<Texture> texture;

    static void describe(Describer<RawImage>& d);
};

} // namespace platform
