/*
 * Drives a line through checkpoints, crashes it, revives it and compares the scene with what it
 * was at the checkpoint. The scene and helpers such as runTo, crash and pressContinue come from
 * RevivalScene. A test builds the level, places its checkpoints, starts the run, passes them,
 * crashes and presses continue. The line accepts a starting tap only about a second after a
 * revival, so tests that run on wait before they tap. GuidedPath swaps the straight run for one
 * that turns corners.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RevivalScene.h"
#include "main/GuideTap.h"
#include "platform/scene3d/ComponentFieldTween.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::Collections {
namespace {

using namespace testing_support;
using platform::Vec3;

void expectNear(Vec3 actual, Vec3 expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class CheckPointTest : public RevivalScene {
protected:
    // What the test saw in the frame before the line reached the checkpoint.
    struct Arrival {
        Vec3 rigPosition;
        Vec3 cameraPosition;
        double musicTime = 0;
    };

    // Runs until CHECKPOINT is reached, noting the music time at which the line's centre
    // crosses the checkpoint's (between two frames, by interpolation).
    Arrival reach(const CheckPointTrigger& checkpoint) {
        Arrival arrival;
        while (!checkpoint.Get) {
            // Overwritten before each frame, so the loop leaves the state from just before the
            // frame in which Get turned true.
            arrival = {rig->transform().position(), camera->transform().position(), music->time()};
            frame();
        }
        return arrival;
    }

    // Keeps the last sample short of X and interpolates linearly to the first one at or past it.
    // With 2.00 s at 29.9 and 2.02 s at 30.1, X = 30 gives 2.00 + 0.02 * 0.1 / 0.2 = 2.01 s. The
    // line must still be short of X at the call; otherwise no frame runs and the divisor is zero.
    double musicTimeWhenLinePasses(float x) {
        double time = music->time();
        float at = lineX();
        while (lineX() < x) {
            time = music->time();
            at = lineX();
            frame();
        }
        return time + (music->time() - time) * (x - at) / (lineX() - at);
    }
};

// Records the state at the checkpoint, alters the values a revival should restore, then checks
// them against the record or the level's own settings.
TEST_F(CheckPointTest, ARevivalPutsTheLineBackAsItWasWhenItFirstReachedTheCheckpoint) {
    makeLevel();
    CheckPointTrigger& point = checkpoint(30);
    startRun();
    runTo(25);
    const Arrival arrival = reach(point);
    EXPECT_EQ(line->CheckPoint1.get(), &point.gameObject());
    EXPECT_FALSE(line->LasetCheckPointIsCrown);
    EXPECT_EQ(gemsPicked, 1);
    const double atCentre = musicTimeWhenLinePasses(30);

    // Triggers change the scene after the checkpoint.
    auto& tweens = world.system<platform::TweenSystem>();
    // A tween left running would keep writing AddPosition after the restore, so the revival has to
    // end it as well as reset the value.
    follower->DoPos = tweens.play(
        platform::tweenComponentField(*follower, &main::CameraFollower::AddPosition, Vec3{5, 5, -10}, 10));
    line->mainObjects.Speed = 4;
    line->mainObjects.Gravity = {0, -20, 0};
    line->LineMaterial->setColor({1, 0, 0, 1});
    fog().color = {1, 1, 1, 1};
    fog().end = 60;
    camera->fieldOfView = 90;
    runTo(50);
    line->DiamondCount = 4;
    crash();
    seconds(0.5);
    pressContinue();

    EXPECT_FALSE(line->Over);
    EXPECT_TRUE(line->Is_Stop);
    EXPECT_FALSE(line->start);
    EXPECT_FALSE(line->EnabledStart);
    EXPECT_EQ(line->DiamondCount, 0);
    // The run picked up no crown, so spending one takes the count from 0 to -1; it is not held at
    // zero.
    EXPECT_EQ(line->CrownCount, -1) << "a revival at a checkpoint spends a crown";
    EXPECT_EQ(segments(), 0u);
    EXPECT_FALSE(line->LineBody);
    expectNear(lineObject->transform().position(), {30, 0.5f, 0}, 1e-4f, "line");
    EXPECT_EQ(line->mainObjects.Speed, 3);
    EXPECT_EQ(line->mainObjects.Gravity, (Vec3{0, -9.8f, 0}));
    EXPECT_EQ(line->LineMaterial->color(), platform::Color::white());
    EXPECT_EQ(camera->fieldOfView, 60);

    // The rig goes back to its own pose, not to where its camera was.
    expectNear(rig->transform().position(), arrival.rigPosition, 1e-3f, "rig");
    // The two recorded positions lie more than 10 apart, so the rig check above cannot pass with
    // the camera's position.
    EXPECT_GT(platform::distance(arrival.cameraPosition, arrival.rigPosition), 10);
    EXPECT_FALSE(tweens.isActive(follower->DoPos));
    EXPECT_EQ(follower->AddPosition, (Vec3{0, 0, -30}));
    EXPECT_TRUE(follower->Following);

    // The music resumes where the line is put back, not where its front met the volume.
    frame();
    EXPECT_NEAR(music->time(), atCentre, 0.004);
    // The line's front meets the volume before its centre arrives. The two times differ by ten
    // times the tolerance above, so that check can tell them apart.
    EXPECT_GT(atCentre - arrival.musicTime, 0.04);
    EXPECT_FALSE(music->isPlaying());

    // The view opens from the fog the continue button closed it into.
    EXPECT_LT(fog().end, 10);
    seconds(0.8);
    EXPECT_FLOAT_EQ(fog().end, kFogEnd);
    EXPECT_FLOAT_EQ(fog().start, kFogStart);
    EXPECT_EQ(fog().color, kFogColor);
    EXPECT_FLOAT_EQ(camera->farClipPlane, kFogEnd);

    // A tap within the second after the revival does nothing; one after it starts the run.
    frame(press());
    frame();
    EXPECT_FALSE(line->start);
    // The 0.8 seconds and the three single frames so far fall inside the locked second; 0.2 more
    // takes the total past it.
    seconds(0.2);
    ASSERT_TRUE(line->EnabledStart);
    frame(press());
    EXPECT_TRUE(line->start);
    seconds(0.5);
    EXPECT_TRUE(music->isPlaying());
    // From x = 30, half a second at about 15 units a second gives 37.5.
    EXPECT_NEAR(lineX(), 37.5f, 0.3f);
}

TEST_F(CheckPointTest, ASecondRevivalAtTheSameCheckpointCostsNothing) {
    makeLevel();
    CheckPointTrigger& point = checkpoint(10);
    startRun();
    runTo(20);
    // Each round revives at x = 10, waits out the lock and runs to 15, so the next crash again
    // happens beyond the checkpoint.
    for (int revival = 0; revival < 2; ++revival) {
        crash();
        pressContinue();
        seconds(1.1);
        frame(press());
        runTo(15);
    }
    // The first revival takes the count from 0 to -1 and the second leaves it there.
    EXPECT_EQ(line->CrownCount, -1);
    EXPECT_TRUE(point.Used);
    // One pick on the first pass and one for each revival: 1 + 2 = 3.
    EXPECT_EQ(gemsPicked, 3) << "every pass, also from a revival, counts as a pick";
}

TEST_F(CheckPointTest, LevelDataRevivalValuesHoldWhenNotTakenFromTheRun) {
    makeLevel();
    // With false, the checkpoint keeps the revival values assigned below instead of taking them
    // from the run.
    CheckPointTrigger& point = checkpoint(10, false);
    point.RevivalForward = {0, 0, 0};
    point.RevivalAudioTime = 3;
    point.RevivalPercentage = 7;
    startRun();
    runTo(20);
    line->mainObjects.Speed = 5;
    crash();
    pressContinue();
    frame();
    // The run goes along +x, so a line facing +z shows that the assigned heading was used.
    EXPECT_TRUE(headingIs({0, 0, 0}));
    expectNear(lineObject->transform().forward(), {0, 0, 1}, 1e-5f, "heading");
    EXPECT_NEAR(music->time(), 3, 0.001);
    EXPECT_EQ(line->Percentage, 7);
    EXPECT_EQ(line->mainObjects.Speed, 3) << "the speed still comes from the snapshot";
}

TEST_F(CheckPointTest, TheSixthCheckpointTakesTheFifthSlotAndIsWhereTheLineRevives) {
    makeLevel();
    std::vector<CheckPointTrigger*> points;
    for (int i = 1; i <= 6; ++i) {
        points.push_back(&checkpoint(5.0f * i));
    }
    startRun();
    runTo(33);
    const std::vector<platform::Ref<platform::GameObject>*> slots{
        &line->CheckPoint1, &line->CheckPoint2, &line->CheckPoint3, &line->CheckPoint4, &line->CheckPoint5};
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Index 4 maps to points[5]: the first four slots keep their own checkpoints, while the
        // fifth has given up points[4] for the sixth.
        EXPECT_EQ(slots[i]->get(), &points[i == 4 ? 5 : i]->gameObject()) << "slot " << i + 1;
    }
    for (const char* slot : {"CheckPoint1", "CheckPoint4", "CheckPoint5"}) {
        EXPECT_TRUE(log.contains(std::string(slot) + " Get : AudioTime-")) << slot;
    }
    EXPECT_FALSE(log.contains("CheckPoint6"));
    crash();
    pressContinue();
    // The sixth checkpoint stands at 5 * 6 = 30.
    EXPECT_FLOAT_EQ(lineX(), 30);
}

TEST_F(CheckPointTest, ALevelWithoutACameraRevivesWithoutOne) {
    // The checkpoint then has no camera to record, yet the revival must still place the line,
    // unlock the start and reopen the fog.
    makeLevel([](main::MainLine& l) { l.mainObjects.MainCamera = nullptr; });
    CheckPointTrigger& point = checkpoint(10);
    startRun();
    runTo(20);
    crash();
    pressContinue();
    EXPECT_FALSE(point.MainCamera);
    EXPECT_FLOAT_EQ(lineX(), 10);
    seconds(1.1);
    EXPECT_TRUE(line->EnabledStart);
    EXPECT_FLOAT_EQ(fog().end, kFogEnd);
}

TEST_F(CheckPointTest, ACheckpointDestroyedDuringItsRevivalEndsTheRoutine) {
    makeLevel();
    CheckPointTrigger& point = checkpoint(10);
    startRun();
    runTo(20);
    crash();
    pressContinue();
    // The line is already back at x = 10 by now. What is left of the routine would unlock the
    // start after a second, and the 1.5 seconds below are long enough to show that it does not.
    world.destroy(point.gameObject());
    seconds(1.5);
    EXPECT_FALSE(line->EnabledStart) << "nothing of the routine ran after its target was gone";
    EXPECT_FLOAT_EQ(lineX(), 10);
}

// A path with corners: +x to a corner at (3, 0), +z past the checkpoint to (3, 8), +x to
// (8, 8), then +z. Automatic guides turn the line at each corner.
class GuidedPath : public CheckPointTest {
protected:
    // In the order the line meets them: the corners at (3, 0), (3, 8) and (8, 8), given as x and
    // z.
    main::GuideTap* guides[3] = {};

    void SetUp() override {
        CheckPointTest::SetUp();
        box("Floor", {10, -0.5f, 10}, {40, 1, 40});
        const Vec3 corners[] = {{3, 0.5f, 0}, {3, 0.5f, 8}, {8, 0.5f, 8}};
        for (int i = 0; i < 3; ++i) {
            platform::GameObject& object = world.createObject("Guide");
            object.transform().setPosition(corners[i]);
            object.addComponent<platform::MeshRenderer>();
            guides[i] = &object.addComponent<main::GuideTap>();
            guides[i]->autoTaper = true;
        }
        makeLine();
    }
};

TEST_F(GuidedPath, ARevivalReArmsEveryGuideTheLineHadNotPassedOnItsWayToTheCheckpoint) {
    platform::GameObject& pointObject = world.createObject("CheckPoint");
    // At z = 4 the checkpoint sits between the first corner at z = 0 and the second at z = 8, so
    // guide 0 lies behind it and guides 1 and 2 ahead.
    pointObject.transform().setPosition({3, 0.5f, 4});
    RevivalScene::addTrigger(pointObject);
    auto& point = pointObject.addComponent<CheckPointTrigger>();
    point.AutoRevivalValue = true;
    startRun();
    // When every turn is made, z goes beyond 8 only on the last leg, so all three guides are done
    // by z = 12.
    while (lineObject->transform().position().z < 12) {
        frame();
    }
    ASSERT_TRUE(point.Get);
    ASSERT_TRUE(guides[2]->Done);
    crash();
    pressContinue();

    EXPECT_TRUE(guides[0]->Done) << "passed before the checkpoint";
    // The next corner lies on the checkpoint's own row (the same x): it must turn again.
    EXPECT_FALSE(guides[1]->Done);
    EXPECT_FALSE(guides[2]->Done);

    seconds(1.1);
    frame(press());
    while (lineObject->transform().position().z < 12) {
        frame();
    }
    // Had guide 1 stayed done, the line would have gone straight on and reached z = 12 at x = 3.
    EXPECT_NEAR(lineX(), 8, 0.2f) << "the run turned at both corners again";
    EXPECT_TRUE(guides[1]->Done);
    EXPECT_TRUE(guides[2]->Done);
}

} // namespace
} // namespace Tessaro::Collections
