#pragma once

#include <span>

#include "platform/core/Asset.h"
#include "platform/scene3d/Sprite.h"
#include "platform/ui/Graphic.h"

namespace platform {

enum class ImageDrawType { Simple, Sliced, Tiled, Filled };
enum class ImageFillMethod { Horizontal, Vertical, Radial360 };

std::span<const EnumName<ImageDrawType>> enumNames(ImageDrawType);
std::span<const EnumName<ImageFillMethod>> enumNames(ImageFillMethod);

// A sprite (or, without one, a plain colour) filling the object's rectangle. Filled images
// show the share fillAmount of it: from the left, the bottom, or round from `fillOrigin`
// (0 bottom, 1 right, 2 top, 3 left) for radial fills.
class Image : public Graphic {
public:
    Asset<Sprite> sprite;
    ImageDrawType type = ImageDrawType::Simple;
    ImageFillMethod fillMethod = ImageFillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;

    // Always within 0..1; level data outside it reads clamped too.
    float fillAmount() const;
    void setFillAmount(float amount);

    static void describe(Describer<Image>& d);

private:
    float fillAmount_ = 1.0f;
};

} // namespace platform
