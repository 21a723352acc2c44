/*
 * Turns the line's entry into a trigger volume into a stored achievement and a short notification.
 * onTriggerEnter filters the contact, checks and writes the preference, then starts ShowHideBox,
 * which picks the text by display language and plays the box's two animations.
 */
#include "inGame/AchievementTrigger.h"

#include "menu/DisplayLanguage.h"
#include "inGame/LineEntry.h"
#include "main/PlayerRecords.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/prefs/Preferences.h"

namespace Tessaro::inGame {

namespace {

const platform::RegisterComponent<AchievementTrigger> registration{"AchievementTrigger"};

constexpr double kBoxSeconds = 2.5;

} // namespace

void AchievementTrigger::describe(platform::Describer<AchievementTrigger>& d) {
    d.field("keyName", &AchievementTrigger::keyName)
        .field("achievementBox", &AchievementTrigger::achievementBox)
        .field("objectName", &AchievementTrigger::objectName)
        .field("objectText", &AchievementTrigger::objectText);
}

void AchievementTrigger::onTriggerEnter(const platform::Contact& other) {
    // Contacts that are not the line give null here and grant nothing.
    if (enteringLine(other) == nullptr) {
        return;
    }
    const std::string key = std::string(main::PreferenceKeys::AchievementPrefix) + keyName;
    platform::PreferenceStore& prefs = platform::Preferences::store();
    // A key never written reads as 0. Only 1 counts as granted, so a later entry ends here and the
    // box does not show again.
    if (prefs.getInt(key, 0) == 1) {
        return;
    }
    // Recorded before the box shows: leaving the level meanwhile keeps it.
    prefs.setInt(key, 1);
    startRoutine(ShowHideBox());
}

platform::Routine AchievementTrigger::ShowHideBox() {
    const int language = DisplayLanguage::currentId();
    // Ids count from 0, so five texts serve languages 0 to 4 and id 5 is turned away before it can
    // index past the end.
    if (language >= static_cast<int>(objectName.size())) {
        platform::Log::write("AchievementTrigger on '" + gameObject().name() + "': objectName has no text for language " +
                             std::to_string(language) + "; the box is not shown");
        co_return;
    }
    if (platform::Text* label = objectText.get()) {
        label->text = objectName[static_cast<std::size_t>(language)];
    }
    if (platform::Animator* box = achievementBox.get()) {
        box->play("ShowBox");
    }
    co_await platform::WaitSeconds{kBoxSeconds};
    // Fetched again because the animator may have gone during the wait.
    if (platform::Animator* box = achievementBox.get()) {
        box->play("HideBox");
    }
}

} // namespace Tessaro::inGame
