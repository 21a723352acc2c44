/*
 * Steps smoothDamp for floats, vectors and rotations and checks how the value nears its target: no
 * overshoot, no retreat, a bounded speed and a final rest. The velocity argument is updated in
 * place and carries the motion from one call to the next, so each followed value needs its own.
 * Most loops run 600 steps of a sixtieth of a second, ten seconds in all, far longer than the
 * smoothing times used.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/tween/SmoothDamp.h"

namespace {

using platform::Quat;
using platform::smoothDamp;
using platform::Vec3;

constexpr float kDt = 1.0f / 60.0f;

TEST(SmoothDampTest, AFloatClosesOnItsTargetWithoutPassingItAndSettlesThere) {
    for (const float target : {10.0f, -10.0f}) {
        float value = 0;
        float velocity = 0;
        float previousGap = std::abs(target);
        for (int step = 0; step < 600; ++step) {
            value = smoothDamp(value, target, velocity, 0.3f, kDt);
            // The gap is signed along the direction of travel, so passing the target from either
            // side makes it negative.
            const float gap = target > 0 ? target - value : value - target;
            ASSERT_GE(gap, 0) << "passed the target at step " << step;
            ASSERT_LE(gap, previousGap) << "moved away at step " << step;
            previousGap = gap;
        }
        EXPECT_NEAR(value, target, 1e-4f);
        EXPECT_NEAR(velocity, 0, 1e-3f);
    }
}

TEST(SmoothDampTest, AFloatMovingFastTowardItsTargetStopsOnItRatherThanPassing) {
    float velocity = 1000;
    // At 1000 units per second a step of 0.1 s could cover 100 units, while the target is 1 away.
    // The result is held at the target and the velocity zeroed, or the next step would carry the
    // value off again.
    EXPECT_EQ(smoothDamp(0.0f, 1.0f, velocity, 0.3f, 0.1f), 1.0f);
    EXPECT_EQ(velocity, 0);
}

TEST(SmoothDampTest, TheSpeedLimitHoldsForEveryKind) {
    const float maxSpeed = 2;
    float value = 0;
    float velocity = 0;
    Vec3 point;
    Vec3 pointVelocity;
    Quat turn;
    Vec3 spin;
    const Quat far = Quat::euler(0, 170, 0);
    for (int step = 0; step < 120; ++step) {
        const float before = value;
        value = smoothDamp(value, 100.0f, velocity, 0.05f, kDt, maxSpeed);
        // A step may cover 2 / 60, about 0.033 units; the factor 1.001 leaves room for float
        // rounding.
        ASSERT_LE(value - before, maxSpeed * kDt * 1.001f);
        const Vec3 pointBefore = point;
        // A diagonal target shows that the limit applies to the length of the move. A limit on
        // each axis would allow about 2.83 units per second here.
        point = smoothDamp(point, {100, 100, 0}, pointVelocity, 0.05f, kDt, maxSpeed);
        ASSERT_LE(distance(point, pointBefore), maxSpeed * kDt * 1.001f);
        const Quat turnBefore = turn;
        // For rotations the limit is in degrees per second, so 90 allows 1.5 degrees per step.
        turn = smoothDamp(turn, far, spin, 0.05f, kDt, 90);
        ASSERT_LE(platform::angleBetween(turn, turnBefore), 90 * kDt * 1.01f);
    }
    EXPECT_GT(value, 1.9f) << "and it does go at that speed";
}

// With no time passed, a velocity worked out as change over time would be 0 / 0, so both value and
// velocity must come back as they went in.
TEST(SmoothDampTest, AStepOfNoTimeChangesNothing) {
    float velocity = 3;
    EXPECT_EQ(smoothDamp(1.0f, 5.0f, velocity, 0.3f, 0.0f), 1.0f);
    EXPECT_EQ(velocity, 3);
    Vec3 pointVelocity{1, 2, 3};
    EXPECT_EQ(smoothDamp(Vec3{1, 1, 1}, Vec3{5, 5, 5}, pointVelocity, 0.3f, 0.0f), (Vec3{1, 1, 1}));
    EXPECT_EQ(pointVelocity, (Vec3{1, 2, 3}));
    Vec3 spin{4, 5, 6};
    const Quat start = Quat::euler(10, 20, 30);
    EXPECT_EQ(smoothDamp(start, Quat::identity(), spin, 0.3f, 0.0f), start);
    EXPECT_EQ(spin, (Vec3{4, 5, 6}));
}

TEST(SmoothDampTest, AVectorGoesStraightToItsTargetAndSettles) {
    Vec3 point{0, 0, 0};
    Vec3 velocity;
    const Vec3 target{3, -4, 12};
    for (int step = 0; step < 600; ++step) {
        point = smoothDamp(point, target, velocity, 0.2f, kDt);
        // The path starts at the origin, so the cross product with the target is zero as long as
        // the point lies on the straight line.
        ASSERT_LT(distance(platform::cross(point, target), Vec3::zero()), 1e-3f) << "left the line to the target";
        // The target's squared length is 9 + 16 + 144 = 169; a larger dot product means the point
        // has gone beyond it.
        ASSERT_LE(dot(point, target), dot(target, target) + 1e-3f) << "passed the target";
    }
    EXPECT_LT(distance(point, target), 1e-4f);
}

TEST(SmoothDampTest, ARotationTurnsTheShortWayAcrossTheWrapAndSettles) {
    // Headings read back as 350 and 10 degrees: 20 degrees apart through 0, not 340.
    Quat heading = Quat::euler(0, 350, 0);
    const Quat target = Quat::euler(0, 10, 0);
    Vec3 spin;
    float previousGap = platform::angleBetween(heading, target);
    for (int step = 0; step < 600; ++step) {
        heading = smoothDamp(heading, target, spin, 0.2f, kDt);
        // On the short way the yaw runs from 350 up to 360, wraps to 0 and ends at 10, so a
        // reading between 10 and 350 means the turn went round the other side.
        const float yaw = heading.eulerAngles().y;
        ASSERT_TRUE(yaw >= 349.9f || yaw <= 10.1f) << "went the long way: " << yaw << " at step " << step;
        const float gap = platform::angleBetween(heading, target);
        // angleBetween reads a few hundredths of a degree near zero.
        ASSERT_LE(gap, previousGap + 0.05f) << "turned away at step " << step;
        previousGap = gap;
    }
    EXPECT_LT(platform::angleBetween(heading, target), 0.01f);
    EXPECT_LT(spin.length(), 0.01f);
}

} // namespace
