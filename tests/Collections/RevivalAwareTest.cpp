/*
 * Checks which members a revival restores, using a Probe that counts its restores. Acting binds a
 * probe to the checkpoint or crown reached last and registers it there; a revival at that target
 * then calls RecoveryEnterValue. arriveAt reports the line's contact directly, so targets can be
 * reached without running the line to them, and crashAndRevive calls GameRevival itself instead of
 * pressing continue.
 */
#include <gtest/gtest.h>

#include "Collections/RevivalAware.h"
#include "RevivalScene.h"
#include "platform/core/Registration.h"

namespace Tessaro::Collections {
namespace {

using namespace testing_support;

// The smallest member of the contract: it acts when told and counts its restores.
class Probe : public RevivalAware {
public:
    int restores = 0;

    void act() { GetLastTarget(); }
    void RecoveryEnterValue() override { ++restores; }
};

// Defined at namespace scope, so the type is registered before a test adds a Probe.
const platform::RegisterComponent<Probe> probeRegistration{"RevivalProbe"};

class RevivalAwareTest : public RevivalScene {
protected:
    void SetUp() override {
        RevivalScene::SetUp();
        makeLevel();
    }

    Probe& probe() { return world.createObject("Probe").addComponent<Probe>(); }

    // The line arrives at TARGET's volume, as the physics reports it.
    void arriveAt(platform::GameObject& volume) {
        world.sendTriggerEnter(volume, platform::Contact{nullptr, lineObject, ""});
    }

    // A crash, and the revival at the current target, done in the frame it starts.
    void crashAndRevive() {
        crash();
        line->GameRevival();
        frame();
    }
};

TEST_F(RevivalAwareTest, AMemberIsPutBackOnlyByTheTargetThatWasCurrentWhenItActed) {
    CheckPointTrigger& first = checkpoint(10);
    CrownParts crowned = crown(20);
    startRun();

    Probe& early = probe();
    early.act();
    EXPECT_FALSE(early.TargetCrown);
    EXPECT_FALSE(early.TargetCheckPoint) << "nothing reached yet: it stays unbound";

    arriveAt(first.gameObject());
    Probe& afterCheckpoint = probe();
    afterCheckpoint.act();
    Probe& both = probe();
    both.act();
    arriveAt(*crowned.trigger);
    Probe& afterCrown = probe();
    afterCrown.act();
    // A second act, now with the crown as the last target, binds this probe to both, so it is
    // restored at either.
    both.act();
    EXPECT_EQ(afterCheckpoint.TargetCheckPoint.get(), &first);
    EXPECT_FALSE(afterCheckpoint.TargetCrown);
    EXPECT_EQ(afterCrown.TargetCrown.get(), crowned.crown);
    EXPECT_EQ(both.TargetCheckPoint.get(), &first) << "binding to a crown keeps the checkpoint";
    EXPECT_EQ(both.TargetCrown.get(), crowned.crown);
    frame();

    crashAndRevive(); // at the crown, the current target
    EXPECT_EQ(early.restores, 0);
    EXPECT_EQ(afterCheckpoint.restores, 0);
    EXPECT_EQ(afterCrown.restores, 1);
    EXPECT_EQ(both.restores, 1);

    // Makes the checkpoint the current target again without another arrival; it still holds its
    // slot.
    line->LasetCheckPointIsCrown = false;
    crashAndRevive(); // at the checkpoint
    EXPECT_EQ(early.restores, 0);
    EXPECT_EQ(afterCheckpoint.restores, 1);
    EXPECT_EQ(afterCrown.restores, 1);
    // One restore at the crown and one at the checkpoint: a revival runs the restores of its own
    // target and not those of the other.
    EXPECT_EQ(both.restores, 2);
}

TEST_F(RevivalAwareTest, ATargetHoldsOneRestoreOfAMemberHoweverOftenItActs) {
    CheckPointTrigger& point = checkpoint(10);
    startRun();
    arriveAt(point.gameObject());
    Probe& member = probe();
    // Bound by level data rather than by acting: the start step registers it too.
    Probe& preset = probe();
    preset.TargetCheckPoint = &point;
    Probe& gone = probe();
    gone.act();
    // Acting again, even 50 frames later, must not add a listener. Three probes give 3; one
    // listener per act would give 3 + 1 + 1 = 5.
    for (int pass = 0; pass < 3; ++pass) {
        member.act();
        frames(50);
    }
    EXPECT_EQ(point.OnRevival.runtimeListenerCount(), 3u);

    // Destroyed while registered, so the revival has to pass over it. Its listener is still
    // counted, which keeps the total at 3 to the end.
    world.destroy(gone.gameObject());
    crashAndRevive();
    EXPECT_EQ(member.restores, 1);
    EXPECT_EQ(preset.restores, 1);
    member.act();
    crashAndRevive();
    EXPECT_EQ(member.restores, 2) << "once per revival";
    EXPECT_EQ(point.OnRevival.runtimeListenerCount(), 3u);
}

TEST_F(RevivalAwareTest, MembersBoundToTheFifthCheckpointStayWithItWhenTheSixthTakesItsSlot) {
    std::vector<CheckPointTrigger*> points;
    for (int i = 1; i <= 6; ++i) {
        points.push_back(&checkpoint(10.0f * i));
    }
    startRun();
    // Five arrivals fill the five slots, so the probe below binds to the checkpoint at x = 50.
    for (int i = 0; i < 5; ++i) {
        arriveAt(points[i]->gameObject());
    }
    Probe& member = probe();
    member.act();
    frame();
    arriveAt(points[5]->gameObject());
    EXPECT_EQ(line->CheckPoint5.get(), &points[5]->gameObject());

    crashAndRevive();
    // The line was never run to x = 60; the revival takes the position from the sixth checkpoint.
    EXPECT_FLOAT_EQ(lineX(), 60);
    EXPECT_EQ(member.restores, 0);
    // The fifth checkpoint keeps its listener after losing its slot, but the revival happens
    // elsewhere, so the member is not restored.
    EXPECT_EQ(points[4]->OnRevival.runtimeListenerCount(), 1u);
}

} // namespace
} // namespace Tessaro::Collections
