/*
 * Works out how large a canvas is on a given screen and which canvases are drawn as roots. The
 * scale comes from comparing the screen with the reference resolution, and the canvas size is the
 * screen divided by that scale.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/ui/UiSystem.h"

namespace platform {

namespace {
const RegisterComponent<Canvas> registration{"Canvas"};
} // namespace

float Canvas::scaleFactor(Vec2 screenSize) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenSize.x <= 0 || screenSize.y <= 0) {
        return 1.0f;
    }
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms makes doubling and halving cancel out. For reference 800x600 on a
    // 1600x300 screen with match 0.5, the values are 1 and -1, giving scale 1; averaging the
    // ratios 2 and 0.5 would give 1.25.
    const float byWidth = std::log2(screenSize.x / referenceResolution.x);
    const float byHeight = std::log2(screenSize.y / referenceResolution.y);
    return std::exp2(byWidth + (byHeight - byWidth) * match);
}

Vec2 Canvas::canvasSize(Vec2 screenSize) const {
    const float scale = scaleFactor(screenSize);
    return {screenSize.x / scale, screenSize.y / scale};
}

void Canvas::onCreate() { world().system<UiSystem>(); }

std::vector<Canvas*> Canvas::roots(const World& world) {
    std::vector<Canvas*> found;
    for (Canvas* canvas : world.findComponents<Canvas>()) {
        const GameObject* parent = canvas->gameObject().transform().parent();
        if (canvas->enabled() && !(parent && parent->getComponentInParent<Canvas>())) {
            found.push_back(canvas);
        }
    }
    // A stable sort keeps canvases with equal sortingOrder in the order they were found.
    std::stable_sort(found.begin(), found.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return found;
}

void Canvas::describe(Describer<Canvas>& d) {
    d.field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortingOrder", &Canvas::sortingOrder);
}

} // namespace platform
