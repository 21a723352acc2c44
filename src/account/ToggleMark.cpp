/*
 * Polls a toggle each update and copies its state to a mark object, doing nothing while either
 * reference is empty.
 */
#include "account/ToggleMark.h"

#include "platform/core/Registration.h"

namespace {

const platform::RegisterComponent<ToggleMark> registration{"ToggleMark"};

} // namespace

void ToggleMark::describe(platform::Describer<ToggleMark>& d) {
    d.field("toggle", &ToggleMark::toggle).field("mark", &ToggleMark::mark);
}

void ToggleMark::onUpdate() {
    const platform::Toggle* shown = toggle.get();
    platform::GameObject* check = mark.get();
    // Comparing first means setActive is called only when the two differ.
    if (shown && check && check->activeSelf() != shown->isOn()) {
        check->setActive(shown->isOn());
    }
}
