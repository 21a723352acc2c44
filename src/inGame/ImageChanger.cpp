/*
 * Restyles an image when the running line enters: sprite and draw type are assigned directly,
 * while the tint is left to the tween system, which carries on after the callback has returned.
 */
#include "inGame/ImageChanger.h"

#include "inGame/EnteringLine.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiTweens.h"

namespace Tessaro::inGame {

namespace {

const platform::RegisterComponent<ImageChanger> registration{"ImageChanger"};

} // namespace

void ImageChanger::onTriggerEnter(const platform::Contact& other) {
    platform::Image* image = Image.get();
    if (enteringRunningLine(other) == nullptr || image == nullptr) {
        return;
    }
    image->sprite = MainSprite;
    image->type = MainType;
    // The tween's handle is not kept, so this component cannot stop the fade once it has begun.
    world().system<platform::TweenSystem>().play(
        platform::tweenGraphicColor(*image, MainColor, Time).withEase(platform::Ease::InOutSine));
}

void ImageChanger::describe(platform::Describer<ImageChanger>& d) {
    d.field("Image", &ImageChanger::Image)
        .field("MainSprite", &ImageChanger::MainSprite)
        .field("MainColor", &ImageChanger::MainColor)
        .field("MainType", &ImageChanger::MainType)
        .field("Time", &ImageChanger::Time);
}

} // namespace Tessaro::inGame
