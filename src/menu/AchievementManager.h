#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/math/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Tessaro::menu {

// One entry of the achievements page: whether the achievement keyName was got, in the
// display language. The colours follow the store when the entry is built; the texts every frame.
class AchievementManager : public platform::Component {
public:
    // The texts read "???" until the achievement is got.
    bool isHide = false;
    // Got when the integer key "Achievement_" + keyName is 1.
    std::string keyName;
    std::vector<std::string> achievementNames = std::vector<std::string>(5);
    std::vector<std::string> objectNames = std::vector<std::string>(5);
    platform::Ref<platform::Image> icon;
    platform::Ref<platform::Image> background;
    platform::Ref<platform::Text> achievementText;
    platform::Ref<platform::Text> objectText;
    platform::Color iconColorAchieve{1, 1, 1, 1};
    platform::Color backgroundColorAchieve{1, 1, 1, 1};
    platform::Color iconColorDefault{1, 1, 1, 1};
    platform::Color backgroundColorDefault{1, 1, 1, 1};

    void onCreate() override;
    void onUpdate() override;
    bool got() const;

    static void describe(platform::Describer<AchievementManager>& d);
};

} // namespace Tessaro::menu
