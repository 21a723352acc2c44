#pragma once

#include "platform/math/Color.h"
#include "platform/tween/TweenSpec.h"

namespace platform {

class CanvasGroup;
class Graphic;

// Ready-made tweens of UI values, grouped under the component's object (tweenTargetKey,
// for killTarget); each stops quietly once the component is destroyed. Out-quad unless
// given an ease.
TweenSpec tweenGroupAlpha(CanvasGroup& group, float to, float duration);
// All four channels of a Text, Image or RawImage tint.
TweenSpec tweenGraphicColor(Graphic& graphic, Color to, float duration);

} // namespace platform
