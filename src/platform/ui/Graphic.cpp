/*
 * Multiplies the alpha of a copy of the tint by the combined canvas group opacity, leaving the
 * stored colour unchanged.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/World.h"
#include "platform/ui/CanvasGroup.h"

namespace platform {

Color Graphic::effectiveColor() const {
    Color drawn = color;
    drawn.a *= CanvasGroup::effectiveAlpha(gameObject());
    return drawn;
}

void Graphic::describe(Describer<Graphic>& d) {
    d.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

} // namespace platform
