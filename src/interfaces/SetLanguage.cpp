/*
 * Links a set of language buttons through the stored language id alone. A press writes this
 * button's id, and each button compares its own id with the current one on every update, so the
 * marks move without the buttons knowing each other.
 */
#include "interfaces/SetLanguage.h"

#include "main/PlayerRecords.h"
#include "menu/DisplayLanguage.h"
#include "platform/core/Registration.h"
#include "platform/prefs/Preferences.h"

namespace {
const platform::RegisterComponent<SetLanguage> registration{"SetLanguage"};
}

void SetLanguage::describe(platform::Describer<SetLanguage>& d) {
    d.field("languageId", &SetLanguage::languageId)
        .field("ReturnIcon", &SetLanguage::ReturnIcon)
        .method("setLanguage", &SetLanguage::setLanguage);
}

void SetLanguage::setLanguage() {
    platform::Preferences::store().setInt(Tessaro::main::PreferenceKeys::Language, languageId);
}

void SetLanguage::onUpdate() {
    if (platform::Image* icon = ReturnIcon.get()) {
        const float shown = languageId == DisplayLanguage::currentId() ? 1.0f : 0.0f;
        icon->color = platform::Color{shown, shown, shown, shown};
    }
}
