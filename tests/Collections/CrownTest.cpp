/*
 * Follows a crown from pickup to revival and checks the crown count, the icon's overlay and the
 * flying effect along the way. makeCrownLevel stores the quality setting, builds the level and
 * puts a crown at x = 10; most tests then run the line through it, and some go on to crash and
 * revive. An overlay alpha of 1 means the icon is lit, 0 that it is out. Many waits are chosen to
 * end just before or just after a timed change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "RevivalScene.h"

namespace Tessaro::Collections {
namespace {

using namespace testing_support;
using platform::Vec3;

class CrownTest : public RevivalScene {
protected:
    CrownParts parts;

    // A level at graphics quality QUALITY with a crown at x = 10.
    void makeCrownLevel(int quality) {
        // Stored before the level and the crown are created, so both start with this quality in
        // place.
        prefs().setInt("DisplayQualityLevel", quality);
        makeLevel();
        parts = crown(10);
    }

    float overlayAlpha() const { return parts.overlay->sharedMaterial()->color().a; }

    // Looks the effect up by name on each call, so the result is null before one appears and after
    // it is destroyed.
    platform::GameObject* effect() const { return world.findObject("CrownEffect"); }

    void reviveAndRestart() {
        crash();
        pressContinue();
        seconds(1.1);
        frame(press());
    }
};

TEST_F(CrownTest, PickingUpACrownCountsItOnceAndLightsItsIcon) {
    makeCrownLevel(1);
    CheckPointTrigger& point = checkpoint(5);
    EXPECT_FLOAT_EQ(overlayAlpha(), 1) << "before the crown's start step";
    // The crown's start step runs in this frame and turns the overlay transparent.
    frame();
    EXPECT_FLOAT_EQ(overlayAlpha(), 0);
    startRun();
    runTo(5.5f);
    ASSERT_TRUE(point.Get);
    runTo(10.5f);
    EXPECT_EQ(line->CrownCount, 1);
    EXPECT_EQ(line->Crown1.get(), &parts.crown->gameObject());
    EXPECT_TRUE(line->LasetCheckPointIsCrown);
    EXPECT_EQ(gemsPicked, 2);
    EXPECT_FALSE(parts.model->enabled());
    EXPECT_TRUE(log.contains("Crown1 Get : AudioTime-"));
    EXPECT_EQ(effect(), nullptr) << "no flight below quality 2";
    seconds(1.0);
    EXPECT_FLOAT_EQ(overlayAlpha(), 1);

    // Entering again changes nothing, not even which kind of target was reached last.
    line->LasetCheckPointIsCrown = false;
    parts.crown->EnterTrigger();
    EXPECT_EQ(line->CrownCount, 1);
    EXPECT_EQ(gemsPicked, 2);
    EXPECT_FALSE(line->LasetCheckPointIsCrown);
}

TEST_F(CrownTest, AtQualityTwoTheEffectFliesToTheIconInAnArcAndTheIconLightsOnArrival) {
    makeCrownLevel(2);
    startRun();
    runTo(10.5f);
    ASSERT_NE(effect(), nullptr);
    // A Ref tests false once its object is destroyed, which the last checks of this test rely on.
    platform::Ref<platform::GameObject> flying = effect();
    const Vec3 from = parts.crown->transform().position();
    const Vec3 to = parts.icon->transform().position();
    float highestAboveChord = 0;
    int frames = 0;
    // The cap ends the loop if the flight never does; the frame count then fails its check below.
    while (parts.crown->ParticleRunning && frames++ < 1000) {
        const Vec3 at = flying->transform().position();
        // Projects the effect onto the straight path to find the height of the path beneath it.
        // From (0, 0, 0) to (10, 0, 0), a position of (5, 3, 0) gives along = 50 / 100 = 0.5 and a
        // height of 3.
        const float along =
            std::clamp(platform::dot(at - from, to - from) / (to - from).lengthSquared(), 0.0f, 1.0f);
        highestAboveChord = std::max(highestAboveChord, at.y - platform::lerp(from, to, along).y);
        EXPECT_LT(overlayAlpha(), 0.01f) << "lit only on arrival";
        frame();
    }
    EXPECT_LT(platform::distance(flying->transform().position(), to), 0.11f);
    EXPECT_GT(highestAboveChord, 2) << "it rises above the straight line";
    EXPECT_LT(frames, 2 * 120) << "at 1.28 times the distance a second, with the arc";
    seconds(1.0);
    EXPECT_FLOAT_EQ(overlayAlpha(), 1);
    // At 1.0 + 8.8 = 9.8 seconds after arrival the effect still exists; 0.3 more makes 10.1 and it
    // is gone.
    seconds(8.8);
    EXPECT_TRUE(flying);
    seconds(0.3);
    EXPECT_FALSE(flying) << "gone 10 seconds after it arrived";
}

TEST_F(CrownTest, OnlyTheFirstRevivalAtACrownSpendsItAndPutsItsIconOut) {
    makeCrownLevel(2);
    startRun();
    runTo(15);
    seconds(11); // the flight's effect is gone
    ASSERT_EQ(effect(), nullptr);
    crash();
    pressContinue();
    EXPECT_EQ(line->CrownCount, 0);
    EXPECT_TRUE(parts.crown->Used);
    EXPECT_FALSE(parts.model->enabled()) << "the crown stays taken";
    // The fade runs from 0.5 to 1.5 seconds after the revival: at 0.4 the icon is still lit, and
    // at 0.4 + 1.2 = 1.6 it is out.
    seconds(0.4);
    EXPECT_FLOAT_EQ(overlayAlpha(), 1);
    seconds(1.2);
    EXPECT_FLOAT_EQ(overlayAlpha(), 0) << "out over one second, half a second after the revival";
    ASSERT_NE(effect(), nullptr) << "the going-out effect rises from the icon";
    seconds(2);
    EXPECT_NEAR(effect()->transform().position().y, parts.icon->transform().position().y + 8.5f, 0.01f);
    seconds(2);
    EXPECT_EQ(effect(), nullptr);
    frame(press());

    runTo(15);
    reviveAndRestart();
    EXPECT_EQ(line->CrownCount, 0);
    EXPECT_EQ(effect(), nullptr);
    // A match at position 0 means the log line begins with "Crown1 ". Neither revival at the crown
    // may log a second pickup.
    EXPECT_EQ(
        std::ranges::count_if(log.lines(), [](const std::string& l) { return l.rfind("Crown1 ", 0) == 0; }),
        1);
}

TEST_F(CrownTest, ARevivalAtACheckpointAfterTheCrownSpendsACrownButLeavesTheIconLit) {
    makeCrownLevel(1);
    // Lying beyond the crown, the checkpoint becomes the revival target. The one crown held pays
    // for it, 1 - 1 = 0, while the crown object itself stays unused.
    checkpoint(20);
    startRun();
    runTo(25);
    seconds(1.0);
    crash();
    pressContinue();
    seconds(2);
    EXPECT_FLOAT_EQ(lineX(), 20);
    EXPECT_EQ(line->CrownCount, 0);
    EXPECT_FALSE(parts.crown->Used);
    EXPECT_FLOAT_EQ(overlayAlpha(), 1);
}

TEST_F(CrownTest, TheIconTypeChoosesItsPairOfMaterialsAndTheOverlayStartsTransparent) {
    makeCrownLevel(0);
    for (const auto type : {CrownIcon::Type::Black, CrownIcon::Type::White}) {
        platform::GameObject& object = world.createObject("Icon");
        // Kept inactive until its fields are set, because the icon picks its materials as soon as
        // it becomes active.
        object.setActive(false);
        auto& own = object.addComponent<platform::MeshRenderer>();
        auto& overlay = world.createObject("Overlay", &object).addComponent<platform::MeshRenderer>();
        auto& icon = object.addComponent<CrownIcon>();
        icon.IconType = type;
        for (auto* material : {&icon.WhiteOn, &icon.WhiteOff, &icon.BlackOn, &icon.BlackOff}) {
            *material = std::make_shared<platform::Material>();
        }
        auto& lit = world.createObject("Crown").addComponent<Crown>();
        lit.CrownIcon = &icon;
        object.setActive(true);
        const bool white = type == CrownIcon::Type::White;
        EXPECT_EQ(own.sharedMaterial(), white ? icon.WhiteOff : icon.BlackOff);
        EXPECT_EQ(overlay.sharedMaterial(), white ? icon.WhiteOn : icon.BlackOn);
        // The crown's start step runs here. Making the overlay transparent must not change the
        // assigned material, which is held by a shared pointer and could serve other icons.
        frame();
        EXPECT_EQ(overlay.sharedMaterial()->color(), (platform::Color{1, 1, 1, 0}));
        EXPECT_EQ((white ? icon.WhiteOn : icon.BlackOn)->color(), platform::Color::white())
            << "a copy of its own";
    }
}

} // namespace
} // namespace Tessaro::Collections
