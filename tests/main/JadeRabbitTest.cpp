/*
 * Checks which animation the rabbit plays for each state of the line. The test writes start and
 * isFall by hand, steps and reads the animator's current state. Once a start has been seen, a line
 * that is not started gives the ready state even while isFall is set.
 */
#include <gtest/gtest.h>

#include "LineSceneFixture.h"
#include "main/JadeRabbit.h"
#include "platform/animation/Animator.h"

namespace {

using JadeRabbitTest = corvalis_test::LineScene;

TEST_F(JadeRabbitTest, TheRabbitPlaysReadyRunAndJumpFromTheLineState) {
    // The line's own frame tick is off: the test sets its state.
    line->setEnabled(false);
    auto& skin = world.createObject("RabbitSkin", lineObject);
    // Inactive until its states are in, so the animator enters its default at creation.
    skin.setActive(false);
    auto& animator = skin.addComponent<platform::Animator>();
    for (const char* name : {"Idle", "Skin_rabbit_ready", "Skin_rabbit_run", "Skin_rabbit_jump"}) {
        platform::AnimatorState state;
        state.name = name;
        animator.states.push_back(state);
    }
    animator.defaultState = "Idle";
    auto& rabbit = skin.addComponent<Tessaro::main::JadeRabbit>();
    rabbit.parent = line;
    rabbit.rabbitAnimator = &animator;
    // Activated last, when the animator's states and the rabbit's references are all in place.
    skin.setActive(true);

    line->start = false;
    step(3);
    EXPECT_EQ(animator.currentStateName(), "Idle") << "nothing is played before the first start";

    struct Phase {
        bool start;
        bool isFall;
        const char* expected;
    };
    // The order matters: each phase begins in the state left by the one before. Run comes twice to
    // show that a jump is also left again.
    const Phase phases[] = {
        {true, false, "Skin_rabbit_run"},
        {true, true, "Skin_rabbit_jump"},
        {true, false, "Skin_rabbit_run"},
        {false, true, "Skin_rabbit_ready"},
    };
    for (const Phase& phase : phases) {
        line->start = phase.start;
        line->isFall = phase.isFall;
        step();
        EXPECT_EQ(animator.currentStateName(), phase.expected);
    }
}

} // namespace
