#pragma once

#include "platform/core/EventHook.h"
#include "platform/ui/Selectable.h"

namespace platform {

// Invokes onClick when pressed (by the pointer, or by click() from code and input scripts).
class Button : public Selectable {
public:
    EventHook onClick;

    static void describe(Describer<Button>& d);

protected:
    void onClicked() override { onClick.invoke(); }
};

} // namespace platform
