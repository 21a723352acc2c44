#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

// The quit button: what the player changed is saved, then the application ends.
class QuitGame : public platform::Component {
public:
    void Quit();

    static void describe(platform::Describer<QuitGame>& d);
};
