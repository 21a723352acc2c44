#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Vec2.h"

namespace platform {

class Canvas;

// A rectangle in canvas units: origin at the bottom-left of the canvas, y up.
struct CanvasRect {
    float x = 0, y = 0, width = 0, height = 0;

    bool contains(Vec2 point) const {
        return point.x >= x && point.x <= x + width && point.y >= y && point.y <= y + height;
    }
    bool operator==(const CanvasRect&) const = default;
};

// Where a UI element sits inside its parent's rectangle (the whole canvas for a child of
// the canvas object). The anchors are fractions of the parent's rectangle; `sizeDelta` is
// how much larger the element is than the span between its anchors; `anchoredPosition`
// moves its pivot from the pivot's place between the anchors. The object's local scale
// (x, y) scales the element and its children about the pivot; rotation is not used.
// Objects without a RectTransform between elements pass their parent's rectangle on.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // This element's rectangle on a canvas of CANVAS_SIZE (canvas units).
    CanvasRect rectInCanvas(Vec2 canvasSize) const;
    // The canvas this element belongs to (nearest above, itself included); null when none.
    Canvas* canvas() const;

    static void describe(Describer<RectTransform>& d);
};

} // namespace platform
