/*
 * Tests that a shake moves the camera about its resting place, within a fifth of the strength
 * asked for, and ends by its timer. The tests request a shake with ShakeFor, step the world in
 * frames of 1/120 s and read the distance from rest through offset.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "main/CameraShake.h"
#include "platform/core/World.h"

namespace {

using Tessaro::main::CameraShake;
using platform::Vec3;

constexpr double kFrame = 1.0 / 120;

class CameraShakeTest : public testing::Test {
protected:
    CameraShakeTest() {
        shaken = &world.createObject("Main Camera");
        shaken->transform().setLocalPosition(kRest);
        shake = &shaken->addComponent<CameraShake>();
    }
    float offset() const { return (shaken->transform().localPosition() - kRest).length(); }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            world.step(kFrame);
        }
    }

    // Away from the origin, so that a shake placed around zero instead of the resting place would
    // fail.
    static constexpr Vec3 kRest{1, 2, 3};
    platform::World world;
    platform::GameObject* shaken = nullptr;
    CameraShake* shake = nullptr;
};

TEST_F(CameraShakeTest, EachFrameReplacesTheOffsetInsteadOfAddingToIt) {
    shake->ShakeFor(1.0f, 0.5f);
    // Strength 0.5 allows a radius of 0.1. Offsets that added up could drift out of it within the
    // 100 frames.
    const float radius = 0.5f / 5;
    Vec3 previous = shaken->transform().localPosition();
    int moved = 0;
    for (int frame = 0; frame < 100; ++frame) {
        step(1);
        EXPECT_LE(offset(), radius + 1e-5f) << "frame " << frame;
        moved += shaken->transform().localPosition() != previous ? 1 : 0;
        previous = shaken->transform().localPosition();
    }
    // 100 frames last 0.83 s, inside the one-second shake, so nearly all of them should bring a
    // new position.
    EXPECT_GT(moved, 90);
}

TEST_F(CameraShakeTest, AShakeStopsAfterItsSecondsAndLeavesTheLastOffsetUntilTheNext) {
    shake->ShakeFor(0.5f, 1.0f);
    // Half a second is 60 frames: 58 stop just short of it, and four more go just past.
    step(58);
    EXPECT_TRUE(shake->startShake);
    step(4);
    EXPECT_FALSE(shake->startShake);
    const Vec3 left = shaken->transform().localPosition();
    step(10);
    EXPECT_EQ(shaken->transform().localPosition(), left);

    shake->ShakeFor(0.5f, 0.05f);
    step(1);
    // The new bound of 0.01 counts from the resting place, so the offset left by the stronger
    // shake must be gone after one frame.
    EXPECT_LE(offset(), 0.05f / 5 + 1e-5f);
}

TEST_F(CameraShakeTest, ASecondRequestTakesItsStrengthAtOnceButTheFirstTimerEndsTheShake) {
    shake->ShakeFor(1.0f, 0.01f);
    step(60);
    shake->ShakeFor(1.0f, 5.0f);
    float largest = 0;
    for (int frame = 0; frame < 10; ++frame) {
        step(1);
        largest = std::max(largest, offset());
    }
    // The first strength allows 0.002 at most, so anything larger proves the second is in use. The
    // largest of ten frames is taken because a single offset may be small.
    EXPECT_GT(largest, 0.01f / 5);
    // The first timer began half a second before the second one.
    step(48);
    // 60 + 10 + 48 is 118 frames, still inside the first timer's 120. Four more pass it, although
    // the second request alone would last until frame 180.
    EXPECT_TRUE(shake->startShake);
    step(4);
    EXPECT_FALSE(shake->startShake);
}

} // namespace
