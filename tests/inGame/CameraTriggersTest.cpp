/*
 * Checks what happens to the camera, its follower and the sky when the line enters a camera
 * volume, and what a revival undoes. A test builds the level, places a component in a volume, sets
 * its fields, starts the run and calls enter(). Switches are compared straight after the entry,
 * faded values at chosen moments of the tween and past its end. The revival tests put a checkpoint
 * at 20, before the volume at 30, so that the snapshot predates the change.
 */
#include <gtest/gtest.h>

#include <memory>

#include "SceneryScene.h"
#include "inGame/CameraChanger.h"
#include "inGame/CameraShakeTrigger.h"
#include "inGame/CameraTrigger.h"
#include "main/CameraShake.h"
#include "platform/tween/Ease.h"

namespace Tessaro::inGame {
namespace {

using namespace testing_support;
using platform::Color;
using platform::Vec3;

class CameraTriggers : public SceneryScene {
protected:
    // Points the changer at the scene's camera; tests of an unset Camera add the component
    // themselves.
    CameraChanger& cameraChanger(float x) {
        auto& changer = volume(x, "CameraChanger").addComponent<CameraChanger>();
        changer.Camera = camera;
        return changer;
    }

    CameraTrigger& cameraTrigger(float x) {
        auto& trigger = volume(x, "CameraTrigger").addComponent<CameraTrigger>();
        trigger.SetCamera = follower;
        return trigger;
    }
};

TEST_F(CameraTriggers, ACameraChangerFadesEveryValueTogetherAndSwitchesModesAtEntry) {
    makeLevel();
    camera->clearFlags = platform::CameraClearMode::Skybox;
    camera->backgroundColor = {0, 0, 0, 1};
    camera->nearClipPlane = 0.5f;
    camera->farClipPlane = 200;
    camera->fieldOfView = 40;
    camera->orthographicSize = 5;
    CameraChanger& changer = cameraChanger(30);
    changer.clearFlags = CameraChanger::ClearFlags::SolidColor;
    changer.BackgroundColor = {1, 0.5f, 0, 1};
    changer.NearPlane = 1.5f;
    changer.FarPlane = 100;
    changer.projection = CameraChanger::Projection::Orthographic;
    changer.FieldOfView = 80;
    changer.CameraSize = 15;
    changer.Time = 2;
    const auto sky = std::make_shared<platform::Material>("Night");
    changer.SkyBoxMaterial = sky;
    startRun();
    enter(changer.gameObject());

    EXPECT_EQ(camera->clearFlags, platform::CameraClearMode::SolidColor);
    EXPECT_EQ(camera->projection, platform::CameraProjection::Orthographic);
    EXPECT_EQ(platform::renderSettings(world).skybox, sky);

    // At a quarter of the 2 s InOutSine gives about 0.146, so the field of view is near 45.9 where
    // a linear fade would give 50. The midpoint below can't tell the two apart, as both give 0.5
    // there.
    untilTweenTime(0.5);
    EXPECT_NEAR(camera->fieldOfView, 40 + 40 * platform::ease(platform::Ease::InOutSine, 0.25f), 1e-3f);
    seconds(0.5);
    expectNear(camera->backgroundColor, {0.5f, 0.25f, 0, 1});
    // Halfway a value is the mean of its ends: near plane (0.5 + 1.5) / 2 = 1, far plane (200 +
    // 100) / 2 = 150.
    EXPECT_NEAR(camera->nearClipPlane, 1, 1e-3f);
    EXPECT_NEAR(camera->farClipPlane, 150, 1e-2f);
    EXPECT_NEAR(camera->fieldOfView, 60, 1e-3f);
    EXPECT_NEAR(camera->orthographicSize, 10, 1e-3f);

    // One frame short of the 2 s the fade must still be under way; the two frames after it carry
    // it past the end.
    seconds(1 - kFrame);
    EXPECT_LT(camera->fieldOfView, 80);
    frames(2);
    expectNear(camera->backgroundColor, changer.BackgroundColor);
    EXPECT_EQ(camera->nearClipPlane, 1.5f);
    EXPECT_EQ(camera->farClipPlane, 100);
    EXPECT_EQ(camera->fieldOfView, 80);
    EXPECT_EQ(camera->orthographicSize, 15);
}

TEST_F(CameraTriggers, ACameraChangerWithoutCameraTakesTheScenesFirstAndKeepsTheSkyWithoutMaterial) {
    makeLevel();
    const auto sky = std::make_shared<platform::Material>("Day");
    platform::renderSettings(world).skybox = sky;
    auto& changer = volume(30).addComponent<CameraChanger>();
    changer.FieldOfView = 75;
    startRun();
    enter(changer.gameObject());

    EXPECT_EQ(changer.Camera.get(), camera);
    EXPECT_EQ(camera->fieldOfView, 75) << "a duration of 0 lands on the next tween update";
    EXPECT_EQ(platform::renderSettings(world).skybox, sky);
}

TEST_F(CameraTriggers, ARevivalPutsBackTheSnapshotsCameraValuesAndKeepsTheRest) {
    makeLevel();
    camera->farClipPlane = 300;
    checkpoint(20);
    CameraChanger& changer = cameraChanger(30);
    changer.clearFlags = CameraChanger::ClearFlags::Skybox;
    changer.projection = CameraChanger::Projection::Orthographic;
    changer.BackgroundColor = {1, 0, 0, 1};
    changer.NearPlane = 2;
    changer.FarPlane = 50;
    changer.FieldOfView = 90;
    changer.CameraSize = 30;
    changer.SkyBoxMaterial = std::make_shared<platform::Material>("Night");
    // Copied before the run, since the changer writes to the camera itself at entry.
    const Color before = camera->backgroundColor;
    const float nearBefore = camera->nearClipPlane;
    startRun();
    enter(changer.gameObject());
    reviveAfter(45);

    expectNear(camera->backgroundColor, before);
    EXPECT_EQ(camera->nearClipPlane, nearBefore);
    EXPECT_EQ(camera->fieldOfView, 60);
    // The far plane is not compared at once like the values above, but gets a second to reach
    // kFogEnd.
    seconds(1);
    EXPECT_NEAR(camera->farClipPlane, kFogEnd, 1e-3f) << "the view opens out to the fog's end";
    // Not in the snapshot: as the changer left them.
    EXPECT_EQ(camera->clearFlags, platform::CameraClearMode::Skybox);
    EXPECT_EQ(camera->projection, platform::CameraProjection::Orthographic);
    EXPECT_EQ(camera->orthographicSize, 30);
    EXPECT_EQ(platform::renderSettings(world).skybox, changer.SkyBoxMaterial);
}

TEST_F(CameraTriggers, ACameraTriggerRetargetsTheFollowerOverItsTimeAndTurnsEulerAnglesAsPlainNumbers) {
    makeLevel();
    follower->AddPosition = {0, 0, -30};
    // Taken as plain numbers, 350 to 10 is a fall of 340: at a quarter of the way 350 - 85 = 265,
    // halfway 180. A turn by the shortest way would rise through 360 and stand at 355 after the
    // first quarter.
    follower->Rotate = {350, 0, 0};
    follower->DistanceFromObject = 25;
    follower->FollowSpeed = 1.2f;
    CameraTrigger& trigger = cameraTrigger(30);
    trigger.NewAddPosition = {10, 4, -20};
    trigger.NewRotate = {10, 0, 0};
    trigger.NewDistance = 35;
    trigger.NewFollowSpeed = 3.2f;
    trigger.Following = false;
    trigger.NeedTime = 2;
    // The field holds the easing as an int, hence the cast. Linear keeps the expected values
    // simple, such as a distance of 25 + 10 * 0.5 = 30 after 1 s.
    trigger.Ease = static_cast<int>(platform::Ease::Linear);
    startRun();
    enter(trigger.gameObject());
    EXPECT_FALSE(follower->Following) << "set at entry";

    untilTweenTime(0.5);
    expectNear(follower->Rotate, {265, 0, 0});
    seconds(0.5);
    expectNear(follower->AddPosition, {5, 2, -25});
    expectNear(follower->Rotate, {180, 0, 0});
    EXPECT_NEAR(follower->DistanceFromObject, 30, 1e-3f);
    EXPECT_NEAR(follower->FollowSpeed, 2.2f, 1e-3f);

    seconds(1 - kFrame);
    EXPECT_LT(follower->DistanceFromObject, 35);
    // Float time lands a hair short of the end: the frame after it finishes.
    frames(2);
    expectNear(follower->AddPosition, trigger.NewAddPosition, 0);
    expectNear(follower->Rotate, trigger.NewRotate, 0);
    EXPECT_EQ(follower->DistanceFromObject, 35);
    EXPECT_EQ(follower->FollowSpeed, 3.2f);
}

TEST_F(CameraTriggers, ATriggerStopsAnEarlierTriggersTweensAlsoOfValuesItLeavesAlone) {
    makeLevel();
    CameraTrigger& first = cameraTrigger(30);
    first.NewAddPosition = {20, 0, -30};
    first.NeedTime = 4;
    CameraTrigger& second = cameraTrigger(45);
    // With position, rotation and speed switched off this trigger has no position of its own to
    // set, so the first one's movement can only end because the entry stops it.
    second.ActivePosition = false;
    second.ActiveRotate = false;
    second.ActiveSpeed = false;
    second.NewDistance = 10;
    second.NeedTime = 0.5f;
    startRun();
    enter(first.gameObject());
    enter(second.gameObject());
    const Vec3 stoppedAt = follower->AddPosition;
    EXPECT_GT(stoppedAt.x, 0);
    // Had the first tween already reached 20, the comparison a second later would hold even if
    // nothing had been stopped.
    EXPECT_LT(stoppedAt.x, 20);

    seconds(1);
    expectNear(follower->AddPosition, stoppedAt, 0);
    EXPECT_EQ(follower->DistanceFromObject, 10);
}

TEST_F(CameraTriggers, ARevivalPutsTheFollowerBackAndStopsTheTweensStillRunning) {
    makeLevel();
    checkpoint(20);
    CameraTrigger& trigger = cameraTrigger(30);
    trigger.NewAddPosition = {30, 10, 0};
    trigger.NewRotate = {80, 0, 0};
    trigger.NewDistance = 60;
    trigger.NewFollowSpeed = 5;
    trigger.Following = false;
    // Long enough for the tweens to be still running when the line is revived.
    trigger.NeedTime = 30;
    startRun();
    enter(trigger.gameObject());
    reviveAfter(45);

    const auto expectSnapshot = [&] {
        expectNear(follower->AddPosition, {0, 0, -30}, 0);
        expectNear(follower->Rotate, {45, 45, 0}, 0);
        EXPECT_EQ(follower->DistanceFromObject, 25);
        EXPECT_EQ(follower->FollowSpeed, 1.2f);
        EXPECT_TRUE(follower->Following);
    };
    // The first call checks the values put back, the second, 2 s later, that no tween writes over
    // them. A tolerance of 0 shows even the small steps of a 30 s tween.
    expectSnapshot();
    seconds(2);
    expectSnapshot();
}

TEST_F(CameraTriggers, ACameraShakeTriggerShakesForItsSeconds) {
    makeLevel();
    auto& shake = camera->gameObject().addComponent<main::CameraShake>();
    auto& trigger = volume(30).addComponent<CameraShakeTrigger>();
    trigger.CameraShake = &shake;
    trigger.seconds = 0.5f;
    trigger.quake = 3;
    startRun();
    enter(trigger.gameObject());
    EXPECT_TRUE(shake.startShake);
    EXPECT_EQ(shake.quake, 3);
    EXPECT_EQ(shake.seconds, 0.5f);

    // The two reads enclose the end of the 0.5 s: still shaking after about 0.45 s, done after
    // about 0.55 s.
    seconds(0.45);
    EXPECT_TRUE(shake.startShake);
    seconds(0.1);
    EXPECT_FALSE(shake.startShake);
}

TEST_F(CameraTriggers, GetReadsTheCamerasLookButNotItsClipPlanesOrSky) {
    makeLevel();
    CameraChanger& changer = cameraChanger(30);
    camera->clearFlags = platform::CameraClearMode::Skybox;
    camera->backgroundColor = {0.1f, 0.2f, 0.3f, 1};
    camera->projection = platform::CameraProjection::Orthographic;
    camera->fieldOfView = 33;
    camera->orthographicSize = 9;
    camera->nearClipPlane = 4;
    changer.Get();
    EXPECT_EQ(changer.clearFlags, CameraChanger::ClearFlags::Skybox);
    expectNear(changer.BackgroundColor, camera->backgroundColor, 0);
    EXPECT_EQ(changer.projection, CameraChanger::Projection::Orthographic);
    EXPECT_EQ(changer.FieldOfView, 33);
    EXPECT_EQ(changer.CameraSize, 9);
    EXPECT_EQ(changer.NearPlane, 1);

    // The scene's camera has a field of view of 33 by now, so the 60 shows that Get() left the
    // field alone and did not fall back to that camera, as an entry does. The logged text says
    // that no camera is selected.
    CameraChanger& unset = volume(40).addComponent<CameraChanger>();
    unset.Get();
    EXPECT_EQ(unset.FieldOfView, 60);
    EXPECT_TRUE(logged("未选择摄像机！"));
}

} // namespace
} // namespace Tessaro::inGame
