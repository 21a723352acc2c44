/*
 * Shows mooncake progress from the preference store, either as one icon of a row or as the claim
 * button. The store is read once at creation, so a claim has to update the button itself as well
 * as the stored flag.
 */
#include "Collections/MooncakeIcon.h"

#include "main/PlayerRecords.h"
#include "platform/core/Registration.h"
#include "platform/prefs/Preferences.h"

namespace Tessaro::Collections {

namespace {

const platform::RegisterComponent<MooncakeIcon> registration{"MooncakeIcon"};

constexpr int kMooncakesForTheSkin = 5;

} // namespace

void MooncakeIcon::describe(platform::Describer<MooncakeIcon>& d) {
    d.field("ID", &MooncakeIcon::ID)
        .field("iconImage", &MooncakeIcon::iconImage)
        .field("getskinButton", &MooncakeIcon::getskinButton)
        .field("emptyIcon", &MooncakeIcon::emptyIcon)
        .field("fullIcon", &MooncakeIcon::fullIcon)
        .method("GetSkin", &MooncakeIcon::GetSkin);
}

void MooncakeIcon::onCreate() {
    const platform::PreferenceStore& store = platform::Preferences::store();
    const int found = store.getInt(main::PreferenceKeys::MooncakeCount);
    if (ID != 0) {
        if (platform::Image* icon = iconImage.get()) {
            // With ID 3, two found mooncakes show the empty sprite and three or more the full one.
            icon->sprite = found < ID ? emptyIcon : fullIcon;
        }
    } else if (platform::Button* button = getskinButton.get()) {
        // Five mooncakes are needed, and the claim flag must still be 0, so a skin already claimed
        // leaves the button disabled in later visits.
        button->interactable =
            found >= kMooncakesForTheSkin && store.getInt(main::PreferenceKeys::gotJadeRabbit) == 0;
    }
}

void MooncakeIcon::GetSkin() {
    platform::Preferences::store().setInt(main::PreferenceKeys::gotJadeRabbit, 1);
    if (platform::Button* button = getskinButton.get()) {
        // onCreate won't run again for this button, so it is disabled here to stop a second press.
        button->interactable = false;
    }
}

} // namespace Tessaro::Collections
