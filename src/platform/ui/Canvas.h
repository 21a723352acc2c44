#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Vec2.h"

namespace platform {

// The root of a piece of user interface. Its elements are laid out in canvas units against
// `referenceResolution`, scaled to the screen by blending, in log space, between matching
// the reference width (`matchWidthOrHeight` 0) and height (1). Canvases draw in ascending
// `sortingOrder`, ties in creation order; a canvas below another canvas belongs to it.
class Canvas : public Component {
public:
    Vec2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;

    // Screen units per canvas unit; 1 for sizes that are not positive.
    float scaleFactor(Vec2 screenSize) const;
    // The screen in canvas units: what a full-screen rectangle spans.
    Vec2 canvasSize(Vec2 screenSize) const;

    void onCreate() override;

    // The enabled canvases that no other canvas holds, in drawing order (ascending
    // sortingOrder, then creation order); a canvas below another is part of that one.
    static std::vector<Canvas*> roots(const World& world);

    static void describe(Describer<Canvas>& d);
};

} // namespace platform
