#pragma once

#include "main/MainLine.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"

namespace Tessaro::interfaces {

// The revival screen's continue button: closes the view into the fog and, a second later,
// revives the line at the last checkpoint or crown it reached.
class Continue : public platform::Component {
public:
    // Hidden as soon as continue is pressed.
    platform::Ref<platform::GameObject> ContinueUI;
    // The scene's line, found at creation.
    platform::Ref<main::MainLine> MainLine;

    void onCreate() override;

    // Bound to the button.
    void Click();
    // Called by name one second after Click.
    void StartRevival();

    static void describe(platform::Describer<Continue>& d);
};

} // namespace Tessaro::interfaces
