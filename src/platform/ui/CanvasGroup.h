#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace platform {

class GameObject;

// Opacity and input switches for an object and everything below it. Groups nest: an
// element's opacity is the product of the alphas of every enabled group on it and above
// it; it is interactable and hit by the pointer only while every such group allows it.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    static float effectiveAlpha(const GameObject& object);
    static bool effectiveInteractable(const GameObject& object);
    static bool effectiveBlocksRaycasts(const GameObject& object);

    static void describe(Describer<CanvasGroup>& d);
};

} // namespace platform
