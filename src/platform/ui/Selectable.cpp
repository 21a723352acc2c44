/*
 * Lets a press through only while the control is interactable: click checks isInteractable first
 * and then hands over to the derived class's onClicked.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/World.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiSystem.h"

namespace platform {

bool Selectable::isInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::effectiveInteractable(gameObject());
}

bool Selectable::click() {
    if (!isInteractable()) {
        return false;
    }
    onClicked();
    // True means that onClicked ran, whatever it did.
    return true;
}

void Selectable::onCreate() { world().system<UiSystem>(); }

void Selectable::describe(Describer<Selectable>& d) { d.field("interactable", &Selectable::interactable); }

} // namespace platform
