/*
 * Shows one achievement from the preference store. onCreate picks the icon and background colours
 * once, while onUpdate rewrites both texts every frame, and both ask got(). An achievement won
 * while its entry is on screen therefore reveals its texts on the next update but keeps the
 * default colours until the entry is created again.
 */
#include "menu/AchievementManager.h"

#include "main/PlayerRecords.h"
#include "menu/DisplayLanguage.h"
#include "platform/core/Registration.h"
#include "platform/prefs/Preferences.h"

namespace Tessaro::menu {
namespace {
const platform::RegisterComponent<AchievementManager> registration{"AchievementManager"};
constexpr const char* kHidden = "???";
} // namespace

void AchievementManager::describe(platform::Describer<AchievementManager>& d) {
    d.field("isHide", &AchievementManager::isHide)
        .field("keyName", &AchievementManager::keyName)
        .field("achievementNames", &AchievementManager::achievementNames)
        .field("objectNames", &AchievementManager::objectNames)
        .field("icon", &AchievementManager::icon)
        .field("background", &AchievementManager::background)
        .field("achievementText", &AchievementManager::achievementText)
        .field("objectText", &AchievementManager::objectText)
        .field("iconColorAchieve", &AchievementManager::iconColorAchieve)
        .field("backgroundColorAchieve", &AchievementManager::backgroundColorAchieve)
        .field("iconColorDefault", &AchievementManager::iconColorDefault)
        .field("backgroundColorDefault", &AchievementManager::backgroundColorDefault);
}

bool AchievementManager::got() const {
    // A missing key reads as 0, so it counts as not got, as does a stored value other than 1.
    return platform::Preferences::store().getInt(std::string(main::PreferenceKeys::AchievementPrefix) + keyName) == 1;
}

void AchievementManager::onCreate() {
    const bool achieved = got();
    // Each reference may be unset; the entry then simply goes without that element.
    if (platform::Image* image = icon.get()) {
        image->color = achieved ? iconColorAchieve : iconColorDefault;
    }
    if (platform::Image* image = background.get()) {
        image->color = achieved ? backgroundColorAchieve : backgroundColorDefault;
    }
}

void AchievementManager::onUpdate() {
    // isHide is tested first, so an entry that hides nothing does not read the store for this.
    const bool hidden = isHide && !got();
    if (platform::Text* text = achievementText.get()) {
        text->text = hidden ? kHidden : DisplayLanguage::entry(achievementNames);
    }
    if (platform::Text* text = objectText.get()) {
        text->text = hidden ? kHidden : DisplayLanguage::entry(objectNames);
    }
}

} // namespace Tessaro::menu
