/*
 * Runs a secondary line beside the player's line and checks how its markers steer it, when it
 * stops and what a reset restores. SetUp() makes the floor and the player's line, whose Is_Stop
 * the markers obey; each test then calls makeOtherLine() before marker(), because a marker is tied
 * to the line held in `other`. One frame follows before startRunning(). At a speed of 2.4, or 12
 * units per second, the line takes 0.5 s for each 6 units between markers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "MainLineTestScene.h"
#include "main/OtherLine.h"
#include "main/OtherLineTaper.h"
#include "platform/scene3d/MeshRenderer.h"

namespace Tessaro::main {
namespace {

using namespace testing_support;
using platform::Vec3;

// A secondary line at (0, 5, 20) that sets off along +x at 12 units a second, and markers
// that turn it: +x, then +z, then +x again.
class OtherLineTest : public LineScene {
protected:
    // Points at the line made last. The world owns it, so the pointer is stale once that object is
    // destroyed.
    OtherLine* other = nullptr;
    // Markers in the order they were made; also not owned, so the list is cleared when they are
    // destroyed.
    std::vector<OtherLineTaper*> markers;

    void SetUp() override {
        LineScene::SetUp();
        floorUpTo(100);
        makeLine();
    }

    OtherLine& makeOtherLine(int maxTapCount) {
        platform::GameObject& object = world.createObject("OtherLine");
        object.transform().setPosition({0, 5, 20});
        other = &object.addComponent<OtherLine>();
        other->MainTail = makeTemplate("OtherTail", {{"tag", "OtherTail"}});
        other->MaxTapCount = maxTapCount;
        other->StartForward = {0, 90, 0};
        return *other;
    }

    // Links both ways: the marker knows its line through MainMover, and the line lists the marker
    // in Tapers. The renderer is added so that a test can see it being switched off.
    OtherLineTaper& marker(Vec3 at) {
        platform::GameObject& object = world.createObject("Marker");
        object.transform().setPosition(at);
        object.addComponent<platform::MeshRenderer>();
        auto& taper = object.addComponent<OtherLineTaper>();
        taper.MainMover = other;
        other->Tapers.emplace_back(&taper);
        markers.push_back(&taper);
        return taper;
    }

    Vec3 otherAt() const { return other->transform().position(); }
    // This line's segments still in the scene.
    std::size_t liveTails() const {
        // An entry whose object is gone converts to false but keeps its place, so this can be less
        // than Tails.size().
        return static_cast<std::size_t>(std::count_if(other->Tails.begin(), other->Tails.end(),
                                                      [](const auto& tail) { return static_cast<bool>(tail); }));
    }
};

// The line reaches the markers at about 0.5 s, 1.0 s and 1.5 s. The first check at 0.25 s finds it
// halfway to the first, the next at 0.75 s some 3 units along +z, and the last at 2.75 s long
// after the stop.
TEST_F(OtherLineTest, AStartedLineTurnsAtItsMarkersAndStopsForGoodAfterMaxTapCountTurns) {
    makeOtherLine(3);
    marker({6, 5, 20});
    marker({6, 5, 26});
    marker({12, 5, 26});
    frame();
    EXPECT_EQ(other->StartSpeed, 2.4f);
    for (const OtherLineTaper* taper : markers) {
        EXPECT_FALSE(taper->getComponent<platform::MeshRenderer>()->enabled()) << "markers are invisible";
        // The fixture sets only MainMover, so this link was made without its help.
        EXPECT_EQ(taper->Line.get(), line);
    }

    other->startRunning();
    seconds(0.25);
    EXPECT_NEAR(otherAt().x, 3, 0.15f) << "12 units a second along +x";
    EXPECT_EQ(other->TapCount, 0);

    seconds(0.5);
    EXPECT_EQ(other->TapCount, 1);
    EXPECT_TRUE(markers[0]->Done);
    EXPECT_GT(otherAt().z, 21) << "turned onto +z";
    EXPECT_NEAR(otherAt().x, 6, 0.15f);

    seconds(2);
    EXPECT_EQ(other->TapCount, 3);
    EXPECT_TRUE(other->Stop);
    EXPECT_EQ(other->Speed, 0);
    const Vec3 stoppedAt = otherAt();
    EXPECT_NEAR(stoppedAt.x, 12, 0.15f);
    EXPECT_NEAR(stoppedAt.z, 26, 0.15f);
    // The start segment and one per turn; the last, begun as it stopped, never grew.
    ASSERT_EQ(other->Tails.size(), 4u);
    EXPECT_EQ(other->Tails.back()->transform().localScale().z, 1);
    EXPECT_GT(other->Tails.front()->transform().localScale().z, 5);
    EXPECT_EQ(other->Forward.y, 0) << "the third turn took it onto +z";

    seconds(1);
    EXPECT_EQ(otherAt().x, stoppedAt.x);
    EXPECT_EQ(otherAt().z, stoppedAt.z);
}

// A halted player's line disarms the markers but not the secondary line, which covers 12 units in
// the second and passes x = 6 without turning.
TEST_F(OtherLineTest, MarkersHoldStillWhileThePlayersLineIsHalted) {
    makeOtherLine(3);
    OtherLineTaper& first = marker({6, 5, 20});
    frame();
    other->startRunning();
    line->Is_Stop = true;
    seconds(1);
    EXPECT_FALSE(first.Done);
    EXPECT_EQ(other->TapCount, 0);
    EXPECT_GT(otherAt().x, 11) << "ran straight past it";
}

// With a limit of 0 the count of turns made already meets it, so the line stops at once, though
// its start segment is still laid.
TEST_F(OtherLineTest, ALineWithNoTurnsToMakeNeverMoves) {
    makeOtherLine(0);
    frame();
    other->startRunning();
    seconds(0.5);
    EXPECT_EQ(otherAt().x, 0);
    EXPECT_TRUE(other->Stop);
    EXPECT_EQ(liveTails(), 1u);
}

TEST_F(OtherLineTest, AResetPutsTheLineBackIdleAndRearmsItsMarkersOnlyWhenAsked) {
    for (const bool rearm : {false, true}) {
        SCOPED_TRACE(rearm ? "RevivalUseTapers" : "markers left spent");
        makeOtherLine(3);
        other->RevivalUseTapers = rearm;
        OtherLineTaper& first = marker({6, 5, 20});
        frame();
        other->startRunning();
        seconds(1);
        ASSERT_TRUE(first.Done);
        // Moved off its starting value so that the check for 2.4 shows the reset restoring the
        // speed.
        other->Speed = 7;

        other->resetTo({0, 5, 20});
        frame();
        EXPECT_FALSE(other->Started);
        EXPECT_FALSE(other->Stop);
        EXPECT_EQ(other->Speed, 2.4f);
        EXPECT_EQ(other->TapCount, 0);
        EXPECT_EQ(otherAt().x, 0);
        EXPECT_EQ(otherAt().z, 20);
        EXPECT_EQ(liveTails(), 0u);
        // One entry from the start and one from the turn.
        EXPECT_EQ(other->Tails.size(), 2u) << "the entries stay, reading as absent";
        EXPECT_EQ(first.Done, !rearm);

        // Started again, it turns at the marker only when it was re-armed.
        other->startRunning();
        seconds(1);
        EXPECT_EQ(other->TapCount, rearm ? 1 : 0);
        world.destroy(other->gameObject());
        world.destroy(first.gameObject());
        markers.clear();
        frame();
    }
}

} // namespace
} // namespace Tessaro::main
