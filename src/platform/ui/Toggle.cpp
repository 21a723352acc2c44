/*
 * Stores the on/off state and raises onValueChanged when setIsOn really changes it.
 */
#include "platform/ui/Toggle.h"

#include "platform/core/Registration.h"

namespace platform {

namespace {
const RegisterComponent<Toggle> registration{"Toggle"};
} // namespace

void Toggle::setIsOn(bool on) {
    if (on == isOn_) {
        return;
    }
    // Stored before the event, because listeners read the new value through isOn().
    isOn_ = on;
    onValueChanged.invoke();
}

void Toggle::describe(Describer<Toggle>& d) {
    d.base<Selectable>().field("isOn", &Toggle::isOn_).field("onValueChanged", &Toggle::onValueChanged);
}

} // namespace platform
