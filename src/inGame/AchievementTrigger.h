#pragma once

#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Routine.h"
#include "platform/ui/Text.h"

namespace Tessaro::inGame {

// Grants an achievement once per installation when the line enters its volume: the integer
// preference "Achievement_" + keyName goes to 1 (what the achievements page reads), then the
// notification box shows the achievement's name in the display language for 2.5 s.
class AchievementTrigger : public platform::Component {
public:
    std::string keyName;
    platform::Ref<platform::Animator> achievementBox;
    // One text per display language, by language id.
    std::vector<std::string> objectName;
    platform::Ref<platform::Text> objectText;

    void onTriggerEnter(const platform::Contact& other) override;
    // Shows the box, waits, hides it. Without a name for the display language the box is
    // not shown (the achievement stays granted) and a line is logged.
    platform::Routine ShowHideBox();

    static void describe(platform::Describer<AchievementTrigger>& d);
};

} // namespace Tessaro::inGame
