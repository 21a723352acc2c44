/*
 * Builds tweens for a group's alpha and a graphic's tint by giving tweenComponentField the
 * component, the member to drive, the end value and the duration.
 */
#include "platform/ui/UiTweens.h"

#include "platform/scene3d/ComponentFieldTween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

namespace platform {

TweenSpec tweenGroupAlpha(CanvasGroup& group, float to, float duration) {
    return tweenComponentField(group, &CanvasGroup::alpha, to, duration);
}

TweenSpec tweenGraphicColor(Graphic& graphic, Color to, float duration) {
    return tweenComponentField(graphic, &Graphic::color, to, duration);
}

} // namespace platform
