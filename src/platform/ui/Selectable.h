#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace platform {

// What Button, Toggle and InputField share: the pointer can press them while they are
// interactable. A press goes to the topmost element under the pointer and from there to the
// nearest Selectable on it or above it (see UiSystem).
class Selectable : public Component {
public:
    bool interactable = true;

    // Interactable, enabled, on an active object, and allowed by every canvas group above.
    bool isInteractable() const;
    // What a pointer press does; false, doing nothing, when not interactable.
    bool click();

    void onCreate() override;

    static void describe(Describer<Selectable>& d);

protected:
    virtual void onClicked() = 0;
};

} // namespace platform
