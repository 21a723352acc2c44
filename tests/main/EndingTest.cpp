/*
 * Drives the end of a level through its trigger volumes and checks the line, the camera rig and
 * the gate. Entering the invoke trigger completes the level at once: the percentage goes to 100,
 * OnGameWin fires and turning is switched off, while the win itself follows after WinWaitTime. A
 * wall hit or a second entry during that wait changes what the delayed win finds. The open trigger
 * is separate and moves the gate halves. Contacts are sent straight to the volumes, so no physics
 * overlap is needed.
 */
#include <gtest/gtest.h>

#include <string>

#include "LineSceneFixture.h"
#include "main/CameraFollower.h"
#include "main/Ending.h"
#include "main/EndingInvokeTrigger.h"
#include "main/EndingOpenTrigger.h"
#include "platform/scene3d/Camera.h"

namespace {

using namespace Tessaro::main;
using platform::Vec3;

class EndingTest : public corvalis_test::LineScene {
protected:
    EndingTest() {
        // The camera hangs under the rig and the follower sits on the rig, so following shows in
        // the rig's position.
        rig = &world.createObject("CameraRig");
        auto& cameraObject = world.createObject("Main Camera", rig);
        line->mainObjects.MainCamera = &cameraObject.addComponent<platform::Camera>();
        follower = &rig->addComponent<CameraFollower>();
        follower->Player = line;

        line->gUIObjects.CrownSound1 = effectTemplate("CrownSound1");
        line->gUIObjects.CrownSound2 = effectTemplate("CrownSound2");
        line->gUIObjects.CrownSound3 = effectTemplate("CrownSound3");
        line->gameEvents.OnGameWin.addListener([this] { ++wins; });

        endingObject = &world.createObject("Ending");
        left = &world.createObject("Ending_Left", endingObject);
        right = &world.createObject("Ending_Right", endingObject);
        ending = &endingObject->addComponent<Ending>();
        // One second puts the win between the 0.9 and 1.1 second marks that the first test looks
        // at.
        ending->WinWaitTime = 1;

        triggerObject = &world.createObject("EndTrigger");
        // Away from the origin, so that a crown sound placed at the trigger differs from one left
        // at a default position.
        triggerObject->transform().setPosition({40, 0, 0});
        trigger = &triggerObject->addComponent<EndingInvokeTrigger>();
        trigger->Ending = ending;

        openerObject = &world.createObject("OpenTrigger");
        openerObject->addComponent<EndingOpenTrigger>().ending = ending;
    }

    // A failed ASSERT_TRUE returns from this helper but does not stop the test that called it.
    void startRun() {
        step();
        tap();
        ASSERT_TRUE(line->start);
    }
    // Reports the contact as if the body had entered the volume; the two need not be near each
    // other.
    void enter(platform::GameObject& volume, platform::GameObject& body) {
        world.sendTriggerEnter(volume, platform::Contact{nullptr, &body, ""});
    }
    void hitWall() {
        auto& wall = world.createObject("Wall");
        world.sendCollisionEnter(*lineObject, platform::Contact{nullptr, &wall, "Wall"});
    }

    platform::GameObject* rig = nullptr;
    CameraFollower* follower = nullptr;
    platform::GameObject* endingObject = nullptr;
    platform::GameObject* left = nullptr;
    platform::GameObject* right = nullptr;
    Ending* ending = nullptr;
    platform::GameObject* triggerObject = nullptr;
    EndingInvokeTrigger* trigger = nullptr;
    platform::GameObject* openerObject = nullptr;
    // Number of OnGameWin calls. They come on entry, before line->Win is set.
    int wins = 0;
};

TEST_F(EndingTest, EnteringTheEndingCompletesTheLevelAndWinsAfterTheWait) {
    startRun();
    line->CrownCount = 2;
    enter(*triggerObject, *lineObject);
    EXPECT_EQ(line->Percentage, 100);
    EXPECT_EQ(wins, 1);
    EXPECT_TRUE(line->InEnding);
    EXPECT_FALSE(line->mainObjects.EnableTurn);

    stepSeconds(0.9);
    EXPECT_FALSE(line->Win);
    EXPECT_EQ(line->Percentage, 100);
    stepSeconds(0.2);
    EXPECT_TRUE(line->Win);
    EXPECT_TRUE(line->Is_Stop);
    EXPECT_FALSE(line->Over);
    // Two crowns pick the second sound, and it is placed at the trigger.
    ASSERT_EQ(countObjects("CrownSound2"), 1);
    EXPECT_EQ(world.findObject("CrownSound2")->transform().position(), (Vec3{40, 0, 0}));
}

TEST_F(EndingTest, OnlyTheLineBeginsTheEnding) {
    startRun();
    auto& stranger = world.createObject("Diamond");
    enter(*triggerObject, stranger);
    enter(*openerObject, stranger);
    EXPECT_EQ(wins, 0);
    EXPECT_FALSE(line->InEnding);
    EXPECT_NE(line->Percentage, 100);
}

TEST_F(EndingTest, AnEndingEnteredAfterACrashDoesNothing) {
    // With a start page the crash stores a percentage. The level name begins the key, so "Lv"
    // gives "LvPercentage".
    line->gUIObjects.StartPage = &world.createObject("StartPage");
    line->gUIObjects.LevelInformation.CompareLevelName = "Lv";
    startRun();
    // Set by hand, so that a jump to 100 caused by the ending would show.
    line->Percentage = 40;
    // An air wall's quiet failure: the line keeps moving and may pass the ending.
    line->GameOver(false, true, false);
    enter(*triggerObject, *lineObject);
    // Longer than WinWaitTime, so a win scheduled by the entry would have arrived by now.
    stepSeconds(1.5);

    EXPECT_EQ(line->Percentage, 40);
    EXPECT_EQ(wins, 0);
    EXPECT_FALSE(line->InEnding);
    EXPECT_TRUE(line->mainObjects.EnableTurn);
    EXPECT_FALSE(line->Win);
    EXPECT_EQ(platform::Preferences::store().getInt("LvPercentage"), 40) << "the crash's own record";
}

TEST_F(EndingTest, AWallHitDuringTheWaitWinsAtOnceAndTheLateWinPlaysNoSound) {
    startRun();
    line->CrownCount = 1;
    enter(*triggerObject, *lineObject);
    // The delayed win is still 0.7 seconds away when the wall is hit.
    stepSeconds(0.3);
    hitWall();
    EXPECT_TRUE(line->Win);
    EXPECT_FALSE(line->Over) << "a wall in the ending is no crash";

    stepSeconds(1.0);
    // The delayed win was due at 1.0 seconds and the clock is now at 1.3. It found the line
    // already won and made no sound, and neither did the wall hit.
    EXPECT_EQ(countObjects("CrownSound1"), 0);
}

TEST_F(EndingTest, ASecondEntrySchedulesASecondWinThatFindsTheLineHalted) {
    startRun();
    line->CrownCount = 3;
    enter(*triggerObject, *lineObject);
    // Entries at 0 and 0.5 seconds put the two wins at 1.0 and 1.5. The check at 1.1 sees the
    // first, the one at 2.1 comes after both, and the sound count stays at 1.
    stepSeconds(0.5);
    enter(*triggerObject, *lineObject);
    EXPECT_EQ(wins, 2);
    stepSeconds(0.6);
    EXPECT_TRUE(line->Win);
    EXPECT_EQ(countObjects("CrownSound3"), 1);
    stepSeconds(1.0);
    EXPECT_EQ(countObjects("CrownSound3"), 1);
}

TEST_F(EndingTest, TheCrownSoundFollowsTheCrownCount) {
    step();
    // The last row goes one above the three crowns that a run can count and must still give the
    // third sound.
    const std::pair<int, const char*> cases[] = {
        {0, nullptr}, {1, "CrownSound1"}, {2, "CrownSound2"}, {3, "CrownSound3"}, {4, "CrownSound3"}};
    for (const auto& [crowns, sound] : cases) {
        line->CrownCount = crowns;
        // Called directly, without a run or an ending, so nothing but the choice of sound is
        // tested.
        trigger->playsound();
        for (const char* name : {"CrownSound1", "CrownSound2", "CrownSound3"}) {
            EXPECT_EQ(countObjects(name), sound && std::string(sound) == name ? 1 : 0) << crowns << " crowns";
            if (auto* made = world.findObject(name)) {
                world.destroy(*made);
            }
        }
        step();
    }
}

TEST_F(EndingTest, TheCameraStopsAtTheEndingOnlyWhenTheEndingSaysSo) {
    startRun();
    enter(*triggerObject, *lineObject);
    stepSeconds(1.5);
    EXPECT_TRUE(line->Win);
    // EndCameraFollowing was left at its default here, so the follower must still be on after the
    // win.
    EXPECT_TRUE(follower->Following);
    const Vec3 before = rig->transform().position();
    step();
    EXPECT_NE(rig->transform().position(), before) << "the rig keeps following through the win";
}

TEST_F(EndingTest, AnEndingThatStopsTheCameraStopsItOnEntry) {
    ending->EndCameraFollowing = true;
    startRun();
    enter(*triggerObject, *lineObject);
    // Checked with no frame after the entry: the camera stops when the ending begins, not when the
    // win arrives.
    EXPECT_FALSE(follower->Following);
}

TEST_F(EndingTest, TheOpeningTriggerPartsTheTowerGate) {
    ending->TowerEnding = true;
    ending->Rate = 2;
    ending->OpenNeedTime = 0.5f;
    // Starts away from its parent's origin, to show that opening changes z and keeps x and y.
    left->transform().setLocalPosition({1, 2, 0});
    step();
    enter(*openerObject, *lineObject);
    stepSeconds(0.6);
    // At 0.6 seconds the opening time of 0.5 is over. The halves have moved 0.2 each, the left one
    // towards negative z and the right one towards positive z.
    EXPECT_EQ(left->transform().localPosition(), (Vec3{1, 2, -0.2f}));
    EXPECT_EQ(right->transform().localPosition().z, 0.2f);
}

TEST_F(EndingTest, WithoutATowerTheGateStays) {
    step();
    enter(*openerObject, *lineObject);
    // TowerEnding was not set, so the same entry must move neither half, however long the wait.
    stepSeconds(1.5);
    EXPECT_EQ(left->transform().localPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(right->transform().localPosition(), (Vec3{0, 0, 0}));
}

} // namespace
