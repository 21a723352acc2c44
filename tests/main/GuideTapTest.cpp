/*
 * Tests guides in both modes. An automatic guide is hidden and turns the line itself once the line
 * has passed it, while a shown one leaves turning to the player and flashes for a press nearby.
 * Turns are counted through the line's OnChangeDirection event and flashes by object name. The
 * mode is set before the first step, by the end of which an automatic guide has hidden itself and
 * switched manual turning off.
 */
#include <gtest/gtest.h>

#include "LineSceneFixture.h"
#include "main/GuideTap.h"
#include "platform/scene3d/MeshRenderer.h"

namespace {

using Tessaro::main::GuideTap;
using platform::Vec3;

class GuideTapTest : public corvalis_test::LineScene {
protected:
    GuideTap& addGuide(Vec3 at, bool automatic, platform::GameObject* parent = nullptr) {
        auto& object = world.createObject("Guide", parent);
        object.transform().setPosition(at);
        renderer = &object.addComponent<platform::MeshRenderer>();
        auto& guide = object.addComponent<GuideTap>();
        guide.autoTaper = automatic;
        // The 45 degree turn lets a test see that the effect keeps its template's own rotation.
        guide.PlayEffect = effectTemplate("GuideFlash", {0, 45, 0});
        return guide;
    }
    int turns() const { return turns_; }
    // Call it once per test: a second call adds a second listener, and one turn would then count
    // as two.
    void countTurns() {
        line->gameEvents.OnChangeDirection.addListener([this] { ++turns_; });
    }

    platform::MeshRenderer* renderer = nullptr;

private:
    int turns_ = 0;
};

struct AutoCase {
    const char* what;
    Vec3 guide;
    Vec3 line;
    bool fires;
};

TEST_F(GuideTapTest, AnAutomaticGuideTurnsTheLineOnceItIsPassedOnBothAxesWithinTenUnits) {
    // Being level with the guide on one axis is enough, as z is in the first row. In the last row
    // the line is 7 away on x and on z, about 9.9 in all, so it fires; a height difference of 12
    // alone is already too far.
    const AutoCase cases[] = {
        {"passed on x and z", {5, 0, 5}, {5.01f, 0, 5}, true},
        {"short of it on z", {5, 0, 5}, {6, 0, 4.9f}, false},
        {"short of it on x", {5, 0, 5}, {4.9f, 0, 6}, false},
        {"passed, but a floor above", {5, 12, 5}, {6, 0, 6}, false},
        {"passed, 9.9 units away", {5, 0, 5}, {12, 0, 12}, true},
    };
    countTurns();
    for (const AutoCase& c : cases) {
        // Far short of the guide on both axes, so it cannot fire in the step that sets it up.
        lineObject->transform().setPosition({-100, 0, -100});
        GuideTap& guide = addGuide(c.guide, true);
        step();
        EXPECT_FALSE(renderer->enabled()) << c.what;
        const int before = turns();
        lineObject->transform().setPosition(c.line);
        // Three frames show that a passed guide turns the line once and not on each frame.
        step(3);
        EXPECT_EQ(turns() - before, c.fires ? 1 : 0) << c.what;
        EXPECT_EQ(guide.Done, c.fires) << c.what;
        world.destroy(guide.gameObject());
    }
}

TEST_F(GuideTapTest, AutomaticGuidesTakeManualTurningAwayAndLaterSwitchesGiveItBack) {
    addGuide({5, 0, 5}, true);
    step();
    EXPECT_FALSE(line->mainObjects.EnableTurn);
    // A set-turn trigger or a revival switching turning on again is not fought back.
    line->mainObjects.EnableTurn = true;
    step(5);
    EXPECT_TRUE(line->mainObjects.EnableTurn);
}

TEST_F(GuideTapTest, AShownGuideFlashesOnlyForAPressWithinReach) {
    countTurns();
    // The line stays where it is put: taps do not start a run here.
    line->EnabledStart = false;
    GuideTap& guide = addGuide({0, 0, 0}, false);
    lineObject->transform().setPosition({1.5f, 3, 0});
    step();
    EXPECT_TRUE(renderer->enabled());

    tap();
    EXPECT_FALSE(guide.Done);
    EXPECT_TRUE(renderer->enabled());
    EXPECT_EQ(countObjects("GuideFlash"), 0);

    // Height does not count: the line is about 1.13 away on the ground, though more than 3 in
    // space, and the press is accepted. At 1.5 it was not.
    lineObject->transform().setPosition({0.8f, 3, 0.8f});
    step();
    tap();
    EXPECT_TRUE(guide.Done);
    EXPECT_FALSE(renderer->enabled());
    ASSERT_EQ(countObjects("GuideFlash"), 1);
    platform::GameObject* flash = world.findObject("GuideFlash");
    EXPECT_EQ(flash->transform().position(), (Vec3{0, 0, 0}));
    // Compared as an angle, because two quaternions of opposite sign stand for the same rotation.
    EXPECT_LT(platform::angleBetween(flash->transform().rotation(), platform::Quat::euler(0, 45, 0)), 0.01f);
    EXPECT_EQ(turns(), 0) << "the guide never turns the line itself";

    tap();
    EXPECT_EQ(countObjects("GuideFlash"), 1);
}

TEST_F(GuideTapTest, AutoplaySwitchReachesGuidesUnderHiddenParents) {
    auto& hidden = world.createObject("GuideTapParent");
    hidden.setActive(false);
    GuideTap& shown = addGuide({5, 0, 5}, false, &hidden);
    GuideTap& loose = addGuide({9, 0, 9}, false);
    // Has a renderer but no guide, so it must not add to the count of 2.
    world.createObject("Scenery").addComponent<platform::MeshRenderer>();

    EXPECT_EQ(GuideTap::MakeAllAutomatic(world), 2);
    EXPECT_TRUE(shown.autoTaper);
    EXPECT_TRUE(loose.autoTaper);
    step();
    EXPECT_FALSE(line->mainObjects.EnableTurn);
}

} // namespace
