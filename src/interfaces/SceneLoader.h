#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace Tessaro::interfaces {

// A plain scene button: switches to a scene by build index at once, without the loading page.
class SceneLoader : public platform::Component {
public:
    // The build index to load: "Login" 0, "Home" 1, "Menu" 2, levels from 3.
    int SceneId = 0;

    // Leaving a level (build index above 2) stops the menu's preview music carried into it.
    void Load();

    static void describe(platform::Describer<SceneLoader>& d);
};

} // namespace Tessaro::interfaces
