/*
 * Checks that found mooncakes and the claimed reward are remembered in the preference store. A
 * mooncake raises the common count and stores a key of its own; the icons and the claim button
 * read the stored values when they are created. The tests therefore replay a level or reopen the
 * menu by creating new objects, and deleteAll takes everything back to the beginning.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Collections/Mooncake.h"
#include "Collections/MooncakeIcon.h"
#include "LineSceneFixture.h"
#include "main/PlayerRecords.h"
#include "platform/physics/SphereCollider.h"

namespace Tessaro::Collections {
namespace {

constexpr const char* kCount = "2024Mid-Autumn_mooncake_count";

class MooncakeTest : public corvalis_test::LineScene {
protected:
    platform::PreferenceStore& prefs() { return platform::Preferences::store(); }

    // A mooncake as a level starts it.
    Mooncake& mooncake(int id) {
        platform::GameObject& object = world.createObject("Mooncake");
        object.addComponent<platform::SphereCollider>().setTrigger(true);
        auto& cake = object.addComponent<Mooncake>();
        cake.ID = id;
        cake.effect = effectTemplate("MooncakeEffect");
        // Runs the start step, in which a mooncake already found switches itself off. The ID has
        // to be set by now, since it selects the stored key.
        step();
        return cake;
    }

    // Each touch comes from a new plain object, since a mooncake does not need the line to be
    // found.
    void touch(Mooncake& cake) {
        world.sendTriggerEnter(cake.gameObject(),
                               platform::Contact{nullptr, &world.createObject("Anything"), ""});
    }

    // An icon (ID 1 or more) or the claim button (ID 0) as the menu creates it.
    MooncakeIcon& icon(int id) {
        platform::GameObject& object = world.createObject("Icon");
        // Held inactive while the fields are filled in, because the icon reads them on activation
        // and shows its state without a further step.
        object.setActive(false);
        auto& made = object.addComponent<MooncakeIcon>();
        made.ID = id;
        made.iconImage = &object.addComponent<platform::Image>();
        made.getskinButton = &object.addComponent<platform::Button>();
        made.emptyIcon = {"ui/empty.png", std::make_shared<platform::Sprite>()};
        made.fullIcon = {"ui/full.png", std::make_shared<platform::Sprite>()};
        object.setActive(true);
        return made;
    }

    static bool full(const MooncakeIcon& made) { return made.iconImage->sprite.path == "ui/full.png"; }
};

TEST_F(MooncakeTest, AMooncakeFoundOnceIsCountedForGoodAndGoneFromLaterRuns) {
    Mooncake& cake = mooncake(7);
    touch(cake);
    touch(cake);
    EXPECT_TRUE(cake.got);
    EXPECT_EQ(prefs().getInt(kCount), 1) << "only the first touch counts";
    EXPECT_EQ(prefs().getInt("mooncake_got7"), 1);
    EXPECT_FALSE(cake.getComponent<platform::SphereCollider>()->enabled());
    EXPECT_EQ(countObjects("MooncakeEffect"), 1);
    stepSeconds(0.6);
    EXPECT_EQ(cake.transform().localScale(), platform::Vec3::zero());
    // By 0.6 + 9.5 = 10.1 seconds after the touch the effect has been removed.
    stepSeconds(9.5);
    EXPECT_EQ(countObjects("MooncakeEffect"), 0);

    // The level played again.
    EXPECT_FALSE(mooncake(7).gameObject().activeSelf());
    EXPECT_TRUE(mooncake(8).gameObject().activeSelf());

    Tessaro::main::PlayerRecords{}.deleteAll();
    EXPECT_TRUE(mooncake(7).gameObject().activeSelf()) << "deleting every key brings it back";
}

TEST_F(MooncakeTest, TheIconsFillByTheCountAndTheRewardIsClaimedOnceFromFive) {
    // Set before the icons are created, as that is when they read it. A count of 4 fills icons 1
    // to 4 and leaves 5 empty.
    prefs().setInt(kCount, 4);
    for (int id = 1; id <= 5; ++id) {
        EXPECT_EQ(full(icon(id)), id <= 4) << "icon " << id;
    }
    EXPECT_FALSE(icon(0).getskinButton->interactable) << "four found";

    prefs().setInt(kCount, 5);
    MooncakeIcon& claim = icon(0);
    claim.getskinButton->onClick.addListener([&claim] { claim.GetSkin(); });
    EXPECT_TRUE(claim.getskinButton->click());
    EXPECT_EQ(prefs().getInt("gotJadeRabbit"), 1);
    EXPECT_FALSE(claim.getskinButton->click()) << "pressed once only";
    // This new button is disabled although the count is still 5, so the stored claim blocks a
    // second one and not just the state of the old button.
    EXPECT_FALSE(icon(0).getskinButton->interactable) << "the menu opened again";

    Tessaro::main::PlayerRecords{}.deleteAll();
    EXPECT_FALSE(full(icon(1)));
    // Disabled for another reason now: the claim is forgotten, but so is the count, and five are
    // needed.
    EXPECT_FALSE(icon(0).getskinButton->interactable);
}

} // namespace
} // namespace Tessaro::Collections
