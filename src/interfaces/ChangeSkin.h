#pragma once

#include "main/MainLine.h"
#include "menu/LevelMenu.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace Tessaro::interfaces {

// A skin button: selects skin ThisLineId, and shows it on the line in a level or on the
// menu's skin preview. The jade-rabbit skin's button (5) stays away until the skin is claimed.
class ChangeSkin : public platform::Component {
public:
    static constexpr int kJadeRabbitSkin = 5;

    int ThisLineId = 0;
    // Found when the button is pressed; the menu has no line, a level no menu.
    platform::Ref<main::MainLine> MainLine;
    platform::Ref<menu::LevelMenu> LevelMenu;

    void onCreate() override;
    // Bound to the button.
    void Click();
    void CheckInfos();

    static void describe(platform::Describer<ChangeSkin>& d);
};

} // namespace Tessaro::interfaces
