/*
 * Drives transforms with tweens inside a real world and checks values at exact points in time. The
 * fixture plays each spec with linear easing, so half the duration means half the change. A probe
 * component shows where in the frame tweens run and offers a value reached through accessors. The
 * remaining tests cover each transform tween on a child of a turned parent, the quiet end of
 * tweens whose object is destroyed, and killing by object key.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenProperty.h"
#include "platform/tween/TweenSystem.h"

namespace platform {
namespace {

// Notes what the frame ticks see, and has a value behind accessors for tweenProperty.
class TweenProbe : public Component {
public:
    void onUpdate() override { seenInUpdate = transform().localPosition().x; }
    void onLateUpdate() override { seenInLateUpdate = transform().localPosition().x; }
    float level() const { return level_; }
    void setLevel(float value) { level_ = value; }

    // Starting at -1 tells a tick that did not run from one that saw position 0.
    float seenInUpdate = -1.0f;
    float seenInLateUpdate = -1.0f;

private:
    float level_ = 0.0f;
};

const RegisterComponent<TweenProbe> registration{"TweenProbe"};

void expectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class TransformTweensTest : public testing::Test {
protected:
    // Replaces whatever easing the spec carries with Linear. Expected values in these tests are
    // plain proportions of the elapsed time and would be wrong under another curve.
    TweenHandle play(TweenSpec spec) { return tweens.play(std::move(spec).withEase(Ease::Linear)); }

    World world;
    // Declared after world because its initialiser uses it, and members are initialised in
    // declaration order.
    TweenSystem& tweens = world.system<TweenSystem>();
};

TEST_F(TransformTweensTest, TweensRunAfterFrameTicksAndBeforeLateFrameTicks) {
    GameObject& object = world.createObject("probe");
    auto& probe = object.addComponent<TweenProbe>();
    play(tweenLocalPosition(object.ref(), {8.0f, 0.0f, 0.0f}, 1.0f));
    world.step(0.5);
    // The frame tick still sees the starting position, while the late tick of the same step
    // already sees half of 8.
    EXPECT_EQ(probe.seenInUpdate, 0.0f);
    EXPECT_FLOAT_EQ(probe.seenInLateUpdate, 4.0f);
}

// Each case drives a child of a moved and turned parent half way, so world and local values
// differ and shortest-way and plain-number turns part.
TEST_F(TransformTweensTest, EachReadyMadeTweenDrivesItsOwnPartOfTheTransform) {
    // The tween is built by a function because its target object does not exist until the loop
    // reaches the case.
    struct Case {
        std::string name;
        std::function<TweenSpec(Ref<GameObject>)> make;
        std::function<void(const Transform&)> checkHalfWay;
    };
    // Going from 350 to 10 degrees separates the two kinds of turn. Blending the numbers passes
    // 180 half way, as the Euler case expects, while the rotation tweens take the 20 degree short
    // way and pass 0.
    const Quat from = Quat::euler(0, 350, 0);
    const Quat to = Quat::euler(0, 10, 0);
    const std::vector<Case> cases = {
        // The parent's turn maps local (1, 2, 0) to world (10, 2, -1).
        {"world position", [](auto o) { return tweenPosition(o, {10, 2, 3}, 1); },
         [](const Transform& t) { expectNear(t.position(), {10, 2, 1}); }},
        {"local position", [](auto o) { return tweenLocalPosition(o, {1, 2, 4}, 1); },
         [](const Transform& t) { expectNear(t.localPosition(), {1, 2, 2}); }},
        {"local z", [](auto o) { return tweenLocalZ(o, 4, 1); },
         [](const Transform& t) { expectNear(t.localPosition(), {1, 2, 2}); }},
        {"local scale", [](auto o) { return tweenLocalScale(o, {3, 3, 3}, 1); },
         [](const Transform& t) { expectNear(t.localScale(), {2, 2, 2}); }},
        {"local Euler angles", [](auto o) { return tweenLocalEulerAngles(o, {0, 10, 0}, 1); },
         [](const Transform& t) { EXPECT_LT(angleBetween(t.localRotation(), Quat::euler(0, 180, 0)), 0.05f); }},
        {"world rotation", [to](auto o) { return tweenRotation(o, to, 1); },
         [](const Transform& t) { EXPECT_LT(angleBetween(t.rotation(), Quat::identity()), 0.05f); }},
        {"local rotation", [to](auto o) { return tweenLocalRotation(o, to, 1); },
         [](const Transform& t) { EXPECT_LT(angleBetween(t.localRotation(), Quat::identity()), 0.05f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& parent = world.createObject("parent");
        parent.transform().setPosition({10, 0, 0});
        parent.transform().setRotation(Quat::euler(0, 90, 0));
        GameObject& child = world.createObject("child", &parent);
        // World z therefore runs from -1 to 3 and passes 1, while local z runs from 0 to 4 and
        // passes 2. Mixing up the two spaces would give a different midpoint.
        child.transform().setLocalPosition({1, 2, 0});
        child.transform().setLocalRotation(from);
        // A local yaw of 350 under a parent turned by 90 is a world yaw of 80, so this case needs
        // its starting rotation set in world space.
        if (c.name == "world rotation") {
            child.transform().setRotation(from);
        }
        play(c.make(child.ref()));
        // Tweens from earlier cases are still in their second half and move on too, but every case
        // has its own objects, so they do not affect this one.
        world.step(0.5);
        c.checkHalfWay(child.transform());
    }
}

TEST_F(TransformTweensTest, TweensOfADestroyedObjectStopQuietly) {
    GameObject& object = world.createObject("doomed");
    bool completed = false;
    // The flag is shared by this callback and the one in the sequence, so either of them firing
    // after the object is gone fails the test.
    TweenHandle tween = play(tweenLocalScale(object.ref(), {0, 0, 0}, 1.0f).onComplete([&] { completed = true; }));
    TweenHandle sequence = tweens.sequence();
    tweens.append(sequence, tweenLocalPosition(object.ref(), {1, 1, 1}, 1.0f));
    tweens.appendCallback(sequence, [&] { completed = true; });

    world.step(0.25);
    world.destroy(object); // takes effect at the end of this frame
    world.step(0.25);
    world.step(0.25);
    EXPECT_FALSE(tweens.isActive(tween));
    EXPECT_FALSE(tweens.isActive(sequence));
    // This goes past the full length of both the tween and the sequence, so a callback that was
    // merely delayed would have fired by now.
    world.step(1.0);
    EXPECT_FALSE(completed);
}

TEST_F(TransformTweensTest, KillTargetStopsAnObjectsTweensAndThoseOfItsComponents) {
    GameObject& base = world.createObject("base");
    auto& probe = base.addComponent<TweenProbe>();
    GameObject& other = world.createObject("other");
    TweenHandle move = play(tweenLocalPosition(base.ref(), {4, 0, 0}, 1.0f));
    // This tween targets the component, not the game object, and is the one that shows whether
    // killing by the object's key also covers its components.
    TweenHandle level =
        play(tweenProperty(Ref<TweenProbe>(&probe), &TweenProbe::level, &TweenProbe::setLevel, 4.0f, 1.0f));
    TweenHandle untouched = play(tweenLocalPosition(other.ref(), {4, 0, 0}, 1.0f));
    world.step(0.5);
    EXPECT_FLOAT_EQ(probe.level(), 2.0f);

    tweens.killTarget(tweenTargetKey(&base));
    world.step(0.25);
    EXPECT_FALSE(tweens.isActive(move));
    EXPECT_FALSE(tweens.isActive(level));
    EXPECT_TRUE(tweens.isActive(untouched));
    // Killed values stay where they were at 0.5 s, half of 4, and neither jump to the end nor
    // return to the start. The other object reaches 0.75 * 4 = 3, which shows that time did move
    // on.
    EXPECT_FLOAT_EQ(probe.level(), 2.0f);
    EXPECT_FLOAT_EQ(base.transform().localPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(other.transform().localPosition().x, 3.0f);
}

} // namespace
} // namespace platform
