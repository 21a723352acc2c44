/*
 * Resolves anchors, offsets and local scale into a rectangle on the canvas. layoutOf recurses up
 * the parents to a canvas object or a root, then works out each rectangle on the way back down.
 * Rectangles stay unscaled in layout space while the accumulated scale travels beside them in a
 * LayoutFrame; rectInCanvas combines the two at the end.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/ui/Canvas.h"

namespace platform {

namespace {

const RegisterComponent<RectTransform> registration{"RectTransform"};

// Maps an element's local layout space to canvas units: canvas = origin + scale * local.
struct LayoutFrame {
    Vec2 origin{0, 0};
    Vec2 scale{1, 1};
};

struct Layout {
    CanvasRect rect;  // in the element's layout space
    LayoutFrame frame;
};

Layout layoutOf(const GameObject& object, Vec2 canvasSize);

Layout parentLayout(const GameObject& object, Vec2 canvasSize) {
    // A canvas object starts from the full canvas and an identity frame, whatever lies above it,
    // which also ends the recursion.
    if (object.getComponent<Canvas>()) {
        return {{0, 0, canvasSize.x, canvasSize.y}, {}};
    }
    const GameObject* parent = object.transform().parent();
    return parent ? layoutOf(*parent, canvasSize) : Layout{{0, 0, canvasSize.x, canvasSize.y}, {}};
}

Layout layoutOf(const GameObject& object, Vec2 canvasSize) {
    const auto* element = object.getComponent<RectTransform>();
    // The canvas check means that a RectTransform on the canvas object itself is ignored. An
    // object that takes this path adds no scale of its own.
    if (!element || object.getComponent<Canvas>()) {
        return parentLayout(object, canvasSize);
    }
    const GameObject* parent = object.transform().parent();
    const Layout outer = parent ? layoutOf(*parent, canvasSize) : Layout{{0, 0, canvasSize.x, canvasSize.y}, {}};
    const Vec2 parentMin{outer.rect.x, outer.rect.y};
    const Vec2 parentSize{outer.rect.width, outer.rect.height};
    // On one axis, with a parent from 0 to 200, anchors and pivot at 0.5, anchoredPosition 10 and
    // sizeDelta 100: both anchors land at 100, the span is 0, the size 100, the pivot 110 and the
    // minimum 60.
    const Vec2 anchorMin = parentMin + scale(parentSize, element->anchorMin);
    const Vec2 anchorMax = parentMin + scale(parentSize, element->anchorMax);
    const Vec2 span = anchorMax - anchorMin;
    const Vec2 size = span + element->sizeDelta;
    const Vec2 pivot = anchorMin + scale(span, element->pivot) + element->anchoredPosition;
    const Vec2 min = pivot - scale(size, element->pivot);

    const Vec3 localScale = object.transform().localScale();
    const Vec2 own{localScale.x, localScale.y};
    // Scaling about the pivot: local p goes to pivot + own * (p - pivot) before the parent's map.
    LayoutFrame frame;
    // With pivot 110 and own scale 2 under an identity frame, the origin is -110. Local 110 then
    // maps to 110, so the pivot stays put, while local 60 maps to 10.
    frame.origin = outer.frame.origin + scale(outer.frame.scale, scale(pivot, Vec2{1 - own.x, 1 - own.y}));
    frame.scale = scale(outer.frame.scale, own);
    return {{min.x, min.y, size.x, size.y}, frame};
}

} // namespace

CanvasRect RectTransform::rectInCanvas(Vec2 canvasSize) const {
    const Layout layout = layoutOf(gameObject(), canvasSize);
    const float x0 = layout.frame.origin.x + layout.frame.scale.x * layout.rect.x;
    const float y0 = layout.frame.origin.y + layout.frame.scale.y * layout.rect.y;
    const float x1 = x0 + layout.frame.scale.x * layout.rect.width;
    const float y1 = y0 + layout.frame.scale.y * layout.rect.height;
    // A negative scale swaps the corners, so they are put back in order here; CanvasRect::contains
    // relies on a width and height that are not negative.
    return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

Canvas* RectTransform::canvas() const { return gameObject().getComponentInParent<Canvas>(); }

void RectTransform::describe(Describer<RectTransform>& d) {
    d.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
}

} // namespace platform
