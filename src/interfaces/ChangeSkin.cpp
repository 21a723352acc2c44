/*
 * Passes the chosen skin through the preferences: Click stores ThisLineId, and CheckInfos reads it
 * back to show one object of a list and hide the others. Click must fill MainLine and LevelMenu
 * first; with both empty, CheckInfos shows nothing new.
 */
#include "interfaces/ChangeSkin.h"

#include "main/PlayerRecords.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"

namespace Tessaro::interfaces {
namespace {

const platform::RegisterComponent<ChangeSkin> registration{"ChangeSkin"};

void showOnly(const std::vector<platform::Ref<platform::GameObject>>& skins, int shown) {
    for (std::size_t i = 0; i < skins.size(); ++i) {
        if (platform::GameObject* skin = skins[i].get()) {
            // The skin id is the list index: with shown = 2, only the third object is on. An id
            // outside the list turns them all off.
            skin->setActive(static_cast<int>(i) == shown);
        }
    }
}

} // namespace

void ChangeSkin::describe(platform::Describer<ChangeSkin>& d) {
    d.field("ThisLineId", &ChangeSkin::ThisLineId)
        .method("Click", &ChangeSkin::Click)
        .method("CheckInfos", &ChangeSkin::CheckInfos);
}

void ChangeSkin::onCreate() {
    // The claim is looked up for this one id and only at creation.
    if (ThisLineId == kJadeRabbitSkin &&
        platform::Preferences::store().getInt(main::PreferenceKeys::gotJadeRabbit) == 0) {
        gameObject().setActive(false);
    }
}

void ChangeSkin::Click() {
    MainLine = world().findComponent<main::MainLine>();
    LevelMenu = world().findComponent<menu::LevelMenu>();
    platform::Preferences::store().setInt(main::PreferenceKeys::Line, ThisLineId);
    CheckInfos();
}

void ChangeSkin::CheckInfos() {
    const int skin = platform::Preferences::store().getInt(main::PreferenceKeys::Line);
    // A line takes precedence; the menu preview is used only without one.
    if (const main::MainLine* line = MainLine.get()) {
        showOnly(line->skinSystem.Lines, skin);
    } else if (const menu::LevelMenu* levels = LevelMenu.get()) {
        showOnly(levels->PreviewSkins, skin);
    }
}

} // namespace Tessaro::interfaces
