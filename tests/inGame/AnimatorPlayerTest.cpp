/*
 * Runs the line past triggers and reads an animator's normalized time to tell whether it is held
 * or playing. The fixture's slider() builds a looping animator and player() hands it to a trigger
 * at a given x, so the animator has to exist first. The tests then crash the line, revive it or
 * send another body in. Each moves() call steps the whole scene, so a running line travels on
 * during the check.
 */
#include <gtest/gtest.h>

#include "TriggerScene.h"
#include "inGame/AnimatorPlayer.h"

namespace Tessaro::inGame {
namespace {

using namespace testing_support;

class AnimatorPlayerTest : public TriggerScene {
protected:
    // An animator whose looping state "Slide" moves its object 4 units along x in 4 s.
    platform::Animator& slider(const char* name) {
        platform::GameObject& object = world.createObject(name);
        // Inactive while it is built, so the animator already has its state when the object is
        // activated.
        object.setActive(false);
        auto& animator = object.addComponent<platform::Animator>();
        platform::AnimatorState slide;
        slide.name = "Slide";
        slide.clip.loop = true;
        slide.clip.curves.push_back({"", platform::AnimatedProperty::LocalPosition, {{0, {0, 0, 0}}, {4, {4, 0, 0}}}});
        animator.states.push_back(std::move(slide));
        object.setActive(true);
        return animator;
    }

    AnimatorPlayer& player(float x, platform::Animator& animator, float speed = 1) {
        return trigger<AnimatorPlayer>(x, [&](AnimatorPlayer& p) {
            p.Animators = {&animator};
            p.Speed = speed;
        });
    }

    // Whether ANIMATOR moves over the next quarter second.
    bool moves(const platform::Animator& animator) {
        // A quarter second is 1/16 of the 4 s clip at speed 1, so the loop can't bring the time
        // back to the same value and hide a movement.
        const float before = animator.normalizedTime();
        seconds(0.25);
        return animator.normalizedTime() != before;
    }
};

TEST_F(AnimatorPlayerTest, AnimatorsRunAtSpeedOnlyWhileTheLineRunsAfterItEntered) {
    platform::Animator& animator = slider("Slider");
    AnimatorPlayer& played = player(20, animator, 2);
    EXPECT_EQ(played.Line.get(), line);
    EXPECT_EQ(animator.speed, 0) << "held still from creation";

    startRun();
    runTo(15);
    EXPECT_FALSE(moves(animator)) << "before the entry";
    runTo(21);
    ASSERT_TRUE(played.Entered);
    const float before = animator.normalizedTime();
    seconds(0.5);
    EXPECT_NEAR(animator.normalizedTime() - before, 0.25f, 0.01f) << "1 s of a 4 s clip at speed 2";

    crash();
    EXPECT_FALSE(moves(animator)) << "frozen as soon as the line stops";
}

TEST_F(AnimatorPlayerTest, AfterARevivalOnlyTheAnimatorsOfItsBoundPlayersStartOverAndWaitForTheLine) {
    platform::Animator& early = slider("Early");
    platform::Animator& late = slider("Late");
    player(5, early);
    checkpoint(10);
    AnimatorPlayer& bound = player(20, late);

    startRun();
    runTo(25);
    EXPECT_TRUE(moves(early));
    EXPECT_TRUE(moves(late));
    crash();
    // Read once the crash has frozen the animator. The tolerance of 0.01 used with it after the
    // revival allows 0.04 s of the clip.
    const float earlyAtCrash = early.normalizedTime();

    reviveAndRun();
    EXPECT_FALSE(bound.Entered);
    EXPECT_EQ(late.normalizedTime(), 0) << "started over";
    EXPECT_EQ(late.currentStateName(), "Slide");
    EXPECT_NEAR(early.normalizedTime(), earlyAtCrash, 0.01f) << "not bound: left where it froze";
    EXPECT_TRUE(moves(early)) << "runs on with the line, without a new entry";
    EXPECT_FALSE(moves(late)) << "held until the line enters again";

    runTo(21);
    EXPECT_TRUE(bound.Entered);
    EXPECT_TRUE(moves(late));
}

TEST_F(AnimatorPlayerTest, AnEntryWhileTheLineIsStoppedOrByAnotherBodyDoesNothing) {
    platform::Animator& animator = slider("Slider");
    AnimatorPlayer& played = player(50, animator);
    startRun();
    // Each half breaks one condition only: first the line runs but another body enters, then the
    // line itself enters after its crash.
    otherBodyEnters(played);
    EXPECT_FALSE(played.Entered);
    crash();
    lineEnters(played);
    EXPECT_FALSE(played.Entered);
}

} // namespace
} // namespace Tessaro::inGame
