/*
 * Tests how the camera rig follows the line. Each frame the rig turns and stretches, as seen from
 * the world origin, toward the line's position plus AddPosition, while the camera below it keeps
 * its distance as a local offset. The fixture places rig and line in different directions and at
 * different lengths, so both parts of the motion can be measured. The last tests end a run: a
 * crash stops the following, a win does not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "LineSceneFixture.h"
#include "main/CameraFollower.h"

namespace {

using Tessaro::main::CameraFollower;
using platform::Vec3;

// Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN, hence
// the clamp.
float angleBetween(Vec3 a, Vec3 b) {
    return std::acos(std::clamp(platform::dot(a.normalized(), b.normalized()), -1.0f, 1.0f));
}

class CameraFollowerTest : public corvalis_test::LineScene {
protected:
    CameraFollowerTest() {
        rig = &world.createObject("CameraRig");
        camera = &world.createObject("Main Camera", rig);
        follower = &rig->addComponent<CameraFollower>();
        follower->Player = line;
        rig->transform().setPosition({10, 5, 0});
        lineObject->transform().setPosition({0, 0, 40});
    }

    // Read afresh on each call, so it follows the line when a test moves it.
    Vec3 target() const { return lineObject->transform().position() + follower->AddPosition; }

    platform::GameObject* rig = nullptr;
    platform::GameObject* camera = nullptr;
    CameraFollower* follower = nullptr;
};

TEST_F(CameraFollowerTest, EachFrameTurnsAndStretchesTheRigTwoPercentTowardTheTarget) {
    const Vec3 before = rig->transform().position();
    const Vec3 goal = target();
    step(1, 1.0 / 60);

    const Vec3 after = rig->transform().position();
    // Angle and length take the same 0.02 share. The angle left must be 0.98 of the first one, so
    // the two parts add up and the turn takes the direct way.
    EXPECT_NEAR(angleBetween(before, after), 0.02f * angleBetween(before, goal), 1e-5f);
    EXPECT_NEAR(angleBetween(after, goal), 0.98f * angleBetween(before, goal), 1e-5f);
    EXPECT_NEAR(after.length(), before.length() + 0.02f * (goal.length() - before.length()), 1e-4f);
    // The result stays in the plane of the two directions.
    EXPECT_NEAR(platform::dot(after, platform::cross(before, goal).normalized()), 0.0f, 1e-4f);

    EXPECT_EQ(camera->transform().localPosition(), (Vec3{0, 0, -25}));
    EXPECT_LT(platform::angleBetween(rig->transform().rotation(), platform::Quat::euler(45, 45, 0)), 0.01f);
}

TEST_F(CameraFollowerTest, AFrameLongerThanTheRateAllowsLandsOnTheTarget) {
    // This frame is sixty times as long as the one above, which would make the share 1.2. It has
    // to stop at 1, or the rig would overshoot.
    step(1, 1.0);
    const Vec3 at = rig->transform().position();
    const Vec3 goal = target();
    EXPECT_NEAR(at.x, goal.x, 1e-4f);
    EXPECT_NEAR(at.y, goal.y, 1e-4f);
    EXPECT_NEAR(at.z, goal.z, 1e-4f);
}

TEST(CameraFollowerSlerp, OppositeAndZeroLengthEndsStillReachTheTarget) {
    // Opposite directions span no single plane, so a perpendicular has to be picked. Halfway the
    // length is (1 + 3) / 2 = 2 at a right angle to both ends; which right angle is left open.
    const Vec3 halfway = Tessaro::main::slerpFromOrigin({1, 0, 0}, {-3, 0, 0}, 0.5f);
    EXPECT_NEAR(halfway.length(), 2.0f, 1e-5f);
    EXPECT_NEAR(platform::dot(halfway, {1, 0, 0}), 0.0f, 1e-5f);
    // A zero vector has no direction to turn from, so the result is a plain share of the other
    // end: 0.25 of 4 is 1.
    EXPECT_EQ(Tessaro::main::slerpFromOrigin({0, 0, 0}, {4, 0, 0}, 0.25f), (Vec3{1, 0, 0}));
}

TEST_F(CameraFollowerTest, ACrashLetsGoOfTheLineAndTheCameraStays) {
    tap();
    line->GameOver(false, true, true);
    step();
    EXPECT_FALSE(follower->Following);

    // The line and the distance both change after this, and in 30 frames neither the rig nor the
    // camera may react.
    const Vec3 parked = rig->transform().position();
    lineObject->transform().setPosition({50, 0, 90});
    follower->DistanceFromObject = 10;
    step(30);
    EXPECT_EQ(rig->transform().position(), parked);
    EXPECT_EQ(camera->transform().localPosition(), (Vec3{0, 0, -25}));
    // The angle is held whether following or not.
    follower->Rotate = {30, 0, 0};
    step();
    EXPECT_LT(platform::angleBetween(rig->transform().rotation(), platform::Quat::euler(30, 0, 0)), 0.01f);
}

TEST_F(CameraFollowerTest, AWinKeepsFollowingTheLine) {
    tap();
    // The first argument is true for a win and false for a crash, and it decides whether Following
    // stays on.
    line->GameOver(true, true, false);
    // Taken after the win, so the movement found below comes from frames after the run ended.
    const Vec3 before = rig->transform().position();
    step(10);
    EXPECT_TRUE(follower->Following);
    EXPECT_NE(rig->transform().position(), before);
}

} // namespace
