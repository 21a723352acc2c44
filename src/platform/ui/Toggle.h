#pragma once

#include "platform/core/EventHook.h"
#include "platform/ui/Selectable.h"

namespace platform {

// An on/off switch; a press flips it. onValueChanged runs after every change of isOn;
// its listeners read the new value from isOn() (hooks carry no value of their own).
class Toggle : public Selectable {
public:
    EventHook onValueChanged;

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    // For screens that show a stored setting without reacting to it.
    void setIsOnWithoutNotify(bool on) { isOn_ = on; }

    static void describe(Describer<Toggle>& d);

protected:
    void onClicked() override { setIsOn(!isOn_); }

private:
    bool isOn_ = true;
};

} // namespace platform
