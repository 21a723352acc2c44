/*
 * Checks the trigger volumes that change how the line runs: its speed, gravity, jumps, headings,
 * the end of its run and its trail. Some checks let the line run along +x into a volume; others
 * call onTriggerEnter directly with a made-up contact, which tests one condition at a time without
 * moving the line. Most triggers must ignore a halted line and other bodies, so tests set Is_Stop
 * and then look for values that did not change. The last test combines several triggers with a
 * checkpoint and a revival.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RevivalScene.h"
#include "inGame/AirWall.h"
#include "inGame/DestoryLineBodys.h"
#include "inGame/EndTurn.h"
#include "inGame/GravityChanger.h"
#include "inGame/JumpTrigger.h"
#include "inGame/SetLineTurn.h"
#include "inGame/SpeedChanger.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/PhysicsSystem.h"

namespace Tessaro::inGame {
namespace {

using Collections::testing_support::RevivalScene;
using main::testing_support::key;
using main::testing_support::makeTemplate;
using main::testing_support::press;
using platform::Vec3;

constexpr float kPi = 3.14159265f;

// The revival level along +x, with the line-control triggers as volumes on the path.
class LineControlTest : public RevivalScene {
protected:
    // The object is already active when the component is added, so tests set the fields
    // afterwards. That suits triggers that read their fields on entry; the water wall below needs
    // its fields earlier and is built by hand.
    template <class T>
    T& trigger(float x, const std::string& name = "Trigger") {
        platform::GameObject& object = world.createObject(name);
        object.transform().setPosition({x, 0.5f, 0});
        addTrigger(object);
        return object.addComponent<T>();
    }

    // What the volume reports when the line, or another body, enters it.
    platform::Contact lineContact() const { return {nullptr, lineObject, lineObject->tag()}; }
    // The other body is created on first use and then reused, so tests that do not need one keep
    // it out of their world.
    platform::Contact otherContact() {
        if (stranger == nullptr) {
            stranger = &world.createObject("Stranger");
        }
        return {nullptr, stranger, stranger->tag()};
    }

    // Runs and notes the line's x in the frame in which CHANGED first holds.
    float xWhen(const std::function<bool()>& changed) {
        // The cap ends the loop if the condition does not come true; the caller's check on the
        // returned x or on the state then has to expose that.
        for (int i = 0; i < 10000 && !changed(); ++i) {
            frame();
        }
        return lineX();
    }

    float speed() const { return line->mainObjects.Speed; }

private:
    platform::GameObject* stranger = nullptr;
};

TEST_F(LineControlTest, SpeedAndGravityChangersActAsTheRunningLineEntersTheirVolumes) {
    makeLevel();
    auto& speed = trigger<SpeedChanger>(20);
    speed.Speed = 5;
    auto& gravity = trigger<GravityChanger>(40);
    gravity.Gravity = {0, -20, 0};
    // Defaults are read from plain instances that belong to no object, so the values set on the
    // volumes cannot affect them.
    EXPECT_EQ(SpeedChanger{}.Speed, 2.4f);
    EXPECT_EQ(GravityChanger{}.Gravity, (Vec3{0, -9.8f, 0}));
    startRun();

    // The line's box meets the unit sphere once its centre is one unit short of it; the
    // line then moves on in the frame of the entry.
    EXPECT_NEAR(xWhen([&] { return this->speed() == 5; }), 19, 0.35f);
    // Speed is scaled by 5 to give units a second: a Speed of 5 means 25, so half a second covers
    // 12.5.
    const float before = lineX();
    seconds(0.5);
    EXPECT_NEAR(lineX() - before, 12.5f, 0.1f) << "25 units a second";
    EXPECT_NEAR(xWhen([&] { return line->mainObjects.Gravity.y == -20; }), 39, 0.35f);
    // The new gravity must reach the physics system as well as the line's own settings, or bodies
    // would go on falling at the old rate.
    EXPECT_EQ(world.system<platform::PhysicsSystem>().gravity(), (Vec3{0, -20, 0}));

    // A halted line and other bodies change nothing.
    line->Is_Stop = true;
    // Both triggers get new values first; with the old ones an unwanted change would leave the
    // same numbers and go unnoticed.
    speed.Speed = 7;
    gravity.Gravity = {0, -1, 0};
    speed.onTriggerEnter(lineContact());
    gravity.onTriggerEnter(lineContact());
    // The line is running again here, so the contact being another body is the one reason left for
    // nothing to change.
    line->Is_Stop = false;
    speed.onTriggerEnter(otherContact());
    gravity.onTriggerEnter(otherContact());
    EXPECT_EQ(this->speed(), 5);
    EXPECT_EQ(line->mainObjects.Gravity, (Vec3{0, -20, 0}));
}

TEST_F(LineControlTest, AJumpThrowsTheLineUpHaltedOrNot) {
    makeLevel();
    auto& jump = trigger<JumpTrigger>(20);
    jump.JumpPower = 6;
    EXPECT_EQ(JumpTrigger{}.JumpPower, 0);
    startRun();
    // The volume is entered at about x 19, so by 19.5 the line has already been thrown and is on
    // its way up.
    runTo(19.5f);
    float highest = 0;
    // The top comes about 6 / 9.8 = 0.61 seconds after the throw. Its frame is not known
    // beforehand, so the greatest height of all the frames is kept.
    for (int i = 0; i < 60; ++i) {
        frame();
        highest = std::max(highest, lineObject->transform().position().y);
    }
    // v^2 / 2g above the floor.
    EXPECT_NEAR(highest - 0.5f, 6 * 6 / (2 * 9.8f), 0.15f);

    auto* body = lineObject->getComponent<platform::Rigidbody>();
    // Unlike the speed and gravity triggers, a jump acts on a halted line too. The velocity is
    // cleared first so that the 6 can come from nothing but this entry.
    line->Is_Stop = true;
    body->setVelocity({0, 0, 0});
    jump.onTriggerEnter(lineContact());
    EXPECT_NEAR(body->velocity().y, 6, 1e-4f);
    jump.onTriggerEnter(otherContact());
    EXPECT_NEAR(body->velocity().y, 6, 1e-4f);
}

TEST_F(LineControlTest, SetLineTurnGivesTheLineNewHeadingsAndANewSegment) {
    makeLevel();
    auto& turn = trigger<SetLineTurn>(20);
    turn.Forward = {0, 45, 0};
    turn.NewTurnFoward1 = {0, 45, 0};
    turn.NewTurnFoward2 = {0, 135, 0};
    turn.EnableLineTurning = false;
    startRun();
    runTo(18.5f);
    // Taken before the volume is entered at about x 19. The pointer is only compared later, so it
    // does not matter whether that segment still exists by then.
    const platform::GameObject* segmentBefore = line->LineBody.get();
    // Used here just to run until the heading has changed; the returned x is not needed.
    xWhen([&] { return line->mainObjects.Forward.y == 45; });
    // A reference, so the checks further down see the line's current settings and not a copy from
    // this moment.
    const main::MainObjects& objects = line->mainObjects;
    EXPECT_EQ(objects.TurnForward1, (Vec3{0, 45, 0}));
    EXPECT_EQ(objects.TurnForward2, (Vec3{0, 135, 0}));
    EXPECT_FALSE(objects.EnableTurn);
    EXPECT_NEAR(lineObject->transform().eulerAngles().y, 45, 1e-3f);
    ASSERT_NE(line->LineBody.get(), nullptr);
    EXPECT_NE(line->LineBody.get(), segmentBefore);
    EXPECT_NEAR(line->LineBody->transform().eulerAngles().y, 45, 1e-3f);

    // It runs along its new heading and ignores taps.
    const Vec3 at = lineObject->transform().position();
    // Turning was switched off by the trigger, so this tap must leave the heading at 45 degrees.
    frame(press());
    frame();
    frames(20);
    const Vec3 moved = lineObject->transform().position() - at;
    // At a yaw of 45 degrees the line covers equal distances along x and z; a turn caused by the
    // tap would make them differ.
    EXPECT_NEAR(moved.x, moved.z, 1e-3f);
    EXPECT_NEAR(objects.Forward.y, 45, 0);

    line->Is_Stop = true;
    turn.Forward = {0, 0, 0};
    turn.onTriggerEnter(lineContact());
    EXPECT_EQ(objects.Forward.y, 45) << "a halted line is left alone";
}

TEST_F(LineControlTest, EndTurnTurnsToItsLastHeadingFromEitherHeadingAndLocksTurning) {
    makeLevel();
    // Placed far along the path so that the direct calls come first and the line really enters it
    // only in the later run.
    auto& end = trigger<EndTurn>(200);
    EXPECT_EQ(end.MainLine.get(), line);
    EXPECT_EQ(end.EndForward, (Vec3{0, 45, 0}));
    const main::MainObjects& objects = line->mainObjects;
    // Starts from each of the two turn headings in turn, because the result must not depend on
    // which one the line was following.
    for (const Vec3 heading : {Vec3{0, 90, 0}, Vec3{0, 0, 0}}) {
        line->mainObjects.TurnForward1 = {0, 90, 0};
        line->mainObjects.TurnForward2 = {0, 0, 0};
        line->mainObjects.Forward = heading;
        // Has to be switched on again in each round, since the entry switches it off and the
        // second round would otherwise prove nothing.
        line->mainObjects.EnableTurn = true;
        end.onTriggerEnter(lineContact());
        EXPECT_EQ(objects.Forward, (Vec3{0, 45, 0})) << heading.y;
        EXPECT_NEAR(lineObject->transform().eulerAngles().y, 45, 1e-3f) << heading.y;
        EXPECT_FALSE(objects.EnableTurn);
    }

    // Taps no longer turn a running line once it is through.
    lineObject->transform().setEulerAngles({0, 90, 0});
    line->mainObjects.Forward = {0, 90, 0};
    line->mainObjects.EnableTurn = true;
    startRun();
    runTo(199.5f);
    frames(3);
    EXPECT_EQ(objects.Forward, (Vec3{0, 45, 0}));
    // Several taps with a frame between them, so that each counts as a new press and an even
    // number cannot hide a turn and its return.
    for (int i = 0; i < 3; ++i) {
        frame(press());
        frame();
    }
    EXPECT_EQ(objects.Forward, (Vec3{0, 45, 0}));

    // A halted line is left alone, unless the volume is also a checkpoint's.
    line->Is_Stop = true;
    line->mainObjects.Forward = {0, 90, 0};
    end.onTriggerEnter(lineContact());
    EXPECT_EQ(objects.Forward, (Vec3{0, 90, 0}));
    // Is_Stop is still true here. The EndTurn that shares its object with a checkpoint must act
    // all the same, while the one standing alone did not.
    Collections::CheckPointTrigger& point = checkpoint(250);
    auto& onCheckpoint = point.gameObject().addComponent<EndTurn>();
    onCheckpoint.EndForward = {0, 30, 0};
    onCheckpoint.onTriggerEnter(lineContact());
    EXPECT_EQ(objects.Forward, (Vec3{0, 30, 0}));
}

// A clip that sounds on spectrum bin 40 of 512 bins.
platform::Asset<platform::AudioClip> splashClip() {
    std::vector<float> stereo;
    // With 512 bins covering half the output rate, each bin is rate / 1024 wide. At 48000 samples
    // a second, for instance, bin 40 would lie at 1875 Hz.
    const double hz = 40.0 * platform::kOutputRate / (2.0 * 512);
    for (int i = 0; i < platform::kOutputRate; ++i) {
        const auto s = static_cast<float>(0.5 * std::sin(2 * kPi * hz * i / platform::kOutputRate));
        stereo.insert(stereo.end(), {s, s});
    }
    return {"splash", platform::AudioClip::fromFloat("splash", stereo, 2, platform::kOutputRate)};
}

TEST_F(LineControlTest, AnAirWallEndsTheRunOfALineThatIsNotHaltedInvincibleOrInItsEnding) {
    struct Case {
        const char* what;
        bool halted, invincible, inEnding, ends;
    };
    // One case lets the run end, and each other case sets a single flag that must prevent it on
    // its own.
    const Case cases[] = {
        {"running", false, false, false, true},
        {"halted", true, false, false, false},
        {"invincible", false, true, false, false},
        {"in its ending", false, false, true, false},
    };
    makeLevel();
    auto& wall = trigger<AirWall>(200);
    EXPECT_EQ(wall.Player.get(), line);
    EXPECT_FALSE(wall.MainSource) << "no splash source for a dry wall";
    for (const Case& c : cases) {
        // Cleared before each entry, since the first case sets it and the later ones would
        // otherwise start with the run already over.
        line->Over = false;
        line->Is_Stop = c.halted;
        line->mainObjects.EnableInvincible = c.invincible;
        line->InEnding = c.inEnding;
        wall.onTriggerEnter(lineContact());
        EXPECT_EQ(line->Over, c.ends) << c.what;
    }
    // With all the flags cleared the line itself would now end its run, so only the identity of
    // the body can hold the wall back.
    line->Over = false;
    line->Is_Stop = false;
    line->mainObjects.EnableInvincible = false;
    line->InEnding = false;
    wall.onTriggerEnter(otherContact());
    EXPECT_FALSE(line->Over) << "another body";
}

TEST_F(LineControlTest, WaterEndsTheRunWithoutBreakingTheLineAndSplashes) {
    makeLevel();
    platform::GameObject& object = world.createObject("Water");
    // Kept inactive until the water fields are filled in: the wall creates its splash source from
    // the template when it is activated, and the check on MainSource relies on that.
    object.setActive(false);
    object.transform().setPosition({20, 0.5f, 0});
    addTrigger(object);
    auto& water = object.addComponent<AirWall>();
    water.IsBaseWater = true;
    // The template does not play on awake, so any splash heard later was started by the line's
    // entry.
    water.DefalutSource = makeTemplate(
        "SplashSource", {{"components", {{{"type", "AudioSource"}, {"fields", {{"playOnAwake", false}}}}}}});
    water.WaterSound = splashClip();
    object.setActive(true);
    ASSERT_TRUE(water.MainSource);
    startRun();

    const float enteredAt = xWhen([&] { return line->Over; });
    EXPECT_NEAR(enteredAt, 19, 0.15f);
    EXPECT_TRUE(line->Is_Stop);
    EXPECT_EQ(count("DieCube0"), 0) << "the line falls in whole";
    // The sound needs a few frames of output before the spectrum has samples to show it.
    frames(4);
    const auto heard = world.system<platform::AudioSystem>().spectrum(0, 512, platform::SpectrumWindow::Hann);
    EXPECT_GT(heard[40], 0.1f);
}

TEST_F(LineControlTest, DestoryLineBodysRemovesTheTrailOfTheLastFrameTickAfterNeedTime) {
    makeLevel();
    auto& eraser = trigger<DestoryLineBodys>(20);
    eraser.NeedTime = 1;
    EXPECT_EQ(DestoryLineBodys{}.NeedTime, 0);
    startRun();
    runTo(10);
    // Segments are forced at x 10 and 15, so the trail has several pieces before the eraser's
    // volume is reached.
    line->CreateLineBody();
    runTo(15);
    line->CreateLineBody();
    // These references turn false when their object is destroyed, so they can be counted
    // afterwards where plain pointers would dangle.
    std::vector<platform::Ref<platform::GameObject>> trail;
    for (platform::GameObject* segment : world.findObjectsWithTag("LineTail")) {
        trail.emplace_back(segment);
    }
    ASSERT_GE(trail.size(), 3u);
    const auto standing = [&] {
        return std::count_if(trail.begin(), trail.end(), [](const auto& segment) { return static_cast<bool>(segment); });
    };
    // Just past the entry at about x 19. With a NeedTime of 1, the trail must still stand 0.9
    // seconds later and be gone after 1.1.
    runTo(19.2f);
    seconds(0.9);
    EXPECT_EQ(standing(), static_cast<std::ptrdiff_t>(trail.size())) << "visible for NeedTime after entry";
    seconds(0.2);
    EXPECT_EQ(standing(), 0);

    // A segment made after the last frame tick is not in the list the entry destroys.
    eraser.NeedTime = 0;
    line->CreateLineBody();
    const platform::Ref<platform::GameObject> listed = line->LineBody;
    // This frame's tick brings the first segment into the list; the second is made after it and no
    // further tick runs before the entry.
    frame();
    line->CreateLineBody();
    const platform::Ref<platform::GameObject> newer = line->LineBody;
    eraser.onTriggerEnter(lineContact());
    frame();
    EXPECT_FALSE(listed);
    EXPECT_TRUE(newer);

    // Nor does a halted line's entry destroy anything.
    frame();
    // NeedTime is still 0 and a frame has passed, so a running line's entry would now remove the
    // newer segment too.
    line->Is_Stop = true;
    eraser.onTriggerEnter(lineContact());
    frame();
    EXPECT_TRUE(newer);
}

TEST_F(LineControlTest, ARevivalPutsBackOnlyWhatTheCheckpointRecordedAndTheTriggersActAgain) {
    makeLevel();
    // Placed before all three triggers, so what it records are the level's starting values.
    checkpoint(10);
    auto& speed = trigger<SpeedChanger>(20);
    speed.Speed = 4;
    auto& gravity = trigger<GravityChanger>(30);
    gravity.Gravity = {0, -12, 0};
    auto& turn = trigger<SetLineTurn>(40);
    // The same heading the line already has, so it runs on straight to x 45 and can do so again
    // after the revival.
    turn.Forward = {0, 90, 0};
    turn.NewTurnFoward1 = {0, 90, 0};
    turn.NewTurnFoward2 = {0, 60, 0};
    turn.EnableLineTurning = false;
    startRun();
    runTo(45);
    const main::MainObjects& objects = line->mainObjects;
    // Makes sure the triggers really acted; otherwise the restored values below would match
    // without any restoring.
    ASSERT_EQ(objects.Speed, 4);
    ASSERT_FALSE(objects.EnableTurn);
    crash();
    pressContinue();

    // The checkpoint's snapshot, from before the triggers.
    EXPECT_EQ(objects.Speed, 3);
    EXPECT_EQ(objects.Gravity, (Vec3{0, -9.8f, 0}));
    EXPECT_EQ(objects.TurnForward2, (Vec3{0, 0, 0}));
    EXPECT_TRUE(objects.EnableTurn);
    // None of them bound itself to the checkpoint.
    EXPECT_EQ(speed.Speed, 4);

    seconds(1.1);
    frame(press());
    // The line passes x 20, 30 and 40 a second time, and the triggers' values can return only if
    // each of them acts again.
    runTo(45);
    EXPECT_EQ(objects.Speed, 4);
    EXPECT_EQ(objects.Gravity, (Vec3{0, -12, 0}));
    EXPECT_EQ(objects.TurnForward2, (Vec3{0, 60, 0}));
    EXPECT_FALSE(objects.EnableTurn);
}

} // namespace
} // namespace Tessaro::inGame
