#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/math/Color.h"

namespace platform {

// What Text, Image and RawImage share: a tint, and whether the element catches the pointer
// (a graphic on top of a button keeps presses from reaching it, as a modal panel should).
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;

    // The tint with the opacity of the canvas groups above applied: what is drawn.
    Color effectiveColor() const;

    static void describe(Describer<Graphic>& d);
};

} // namespace platform
