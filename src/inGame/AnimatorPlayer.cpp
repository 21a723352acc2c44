/*
 * Entered links the callbacks: a trigger entry sets it, a revival clears it, and the frame tick
 * derives the animators' speed from it and the line's run flags. The tick writes that speed every
 * time, so a value set on a listed animator from elsewhere lasts only until the next tick.
 */
#include "inGame/AnimatorPlayer.h"

#include "inGame/LineEntry.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"

namespace Tessaro::inGame {

namespace {

const platform::RegisterComponent<AnimatorPlayer> registration{"AnimatorPlayer"};

} // namespace

void AnimatorPlayer::describe(platform::Describer<AnimatorPlayer>& d) {
    d.field("Animators", &AnimatorPlayer::Animators)
        .field("Speed", &AnimatorPlayer::Speed)
        .field("Entered", &AnimatorPlayer::Entered);
    describeBinding(d);
}

void AnimatorPlayer::setSpeed(float speed) {
    for (const auto& ref : Animators) {
        if (platform::Animator* animator = ref.get()) {
            animator->speed = speed;
        }
    }
}

void AnimatorPlayer::onCreate() {
    Line = world().findComponent<main::MainLine>();
    // Holds the animators from creation on, before the first tick has had a chance to set their
    // speed.
    setSpeed(0);
}

void AnimatorPlayer::onTriggerEnter(const platform::Contact& other) {
    const main::MainLine* line = Line.get();
    if (enteringLine(other) == nullptr || line == nullptr || line->Is_Stop) {
        return;
    }
    Entered = true;
    GetLastTarget();
}

void AnimatorPlayer::onUpdate() {
    const main::MainLine* line = Line.get();
    const bool running = line != nullptr && !line->Is_Stop && line->start;
    setSpeed(running && Entered ? Speed : 0);
}

void AnimatorPlayer::RecoveryEnterValue() {
    if (!Entered) {
        return;
    }
    Entered = false;
    for (const auto& ref : Animators) {
        platform::Animator* animator = ref.get();
        // A restart needs a state name, so an animator without one is skipped. The speed is left
        // alone here: with Entered false, the next tick sets it to 0.
        if (animator != nullptr && !animator->currentStateName().empty()) {
            animator->play(animator->currentStateName(), 0, 0);
        }
    }
}

} // namespace Tessaro::inGame
