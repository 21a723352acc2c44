#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/ui/Toggle.h"

// Shows a toggle's state: MARK is active exactly while TOGGLE is on.
class ToggleMark : public platform::Component {
public:
    platform::Ref<platform::Toggle> toggle;
    platform::Ref<platform::GameObject> mark;

    void onUpdate() override;

    static void describe(platform::Describer<ToggleMark>& d);
};
