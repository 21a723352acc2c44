#pragma once

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/scene3d/Sprite.h"
#include "platform/ui/Image.h"

namespace Tessaro::inGame {

// Changes one UI image when the running line enters its volume: its picture and draw type at
// once, its tint over Time (in-out-sine). A revival leaves the image as it is.
class ImageChanger : public platform::Component {
public:
    platform::Ref<platform::Image> Image;
    // None shows the plain tint.
    platform::Asset<platform::Sprite> MainSprite;
    platform::Color MainColor{1, 1, 1, 1};
    platform::ImageDrawType MainType = platform::ImageDrawType::Simple;
    float Time = 0;

    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<ImageChanger>& d);
};

} // namespace Tessaro::inGame
