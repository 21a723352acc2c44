#pragma once

#include "main/MainLine.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace Tessaro::interfaces {

// The revival screen's give-up button (a child of the screen): shows the game-over panel
// instead, with no crowns kept.
class ExitContinue : public platform::Component {
public:
    // The scene's line, found on every frame tick.
    platform::Ref<main::MainLine> MainLine;

    void onUpdate() override;

    // Bound to the button.
    void click();

    static void describe(platform::Describer<ExitContinue>& d);
};

} // namespace Tessaro::interfaces
