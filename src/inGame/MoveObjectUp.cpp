/*
 * Hides an object below its placed position and raises it on the line's entry. The done flag ties
 * the steps together: an entry acts only while it is clear, a revival only while it is set. Both
 * the rise and the lowering work from targetPosition, recorded once at creation.
 */
#include "inGame/MoveObjectUp.h"

#include "inGame/MoverSteps.h"
#include "platform/core/Registration.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<MoveObjectUp> registration{"MoveObjectUp"};
} // namespace

void MoveObjectUp::describe(platform::Describer<MoveObjectUp>& d) {
    d.field("moveObject", &MoveObjectUp::moveObject)
        .field("doTranslate", &MoveObjectUp::doTranslate)
        .field("doTime", &MoveObjectUp::doTime)
        .field("setEase", &MoveObjectUp::setEase)
        .field("done", &MoveObjectUp::done)
        .field("targetPosition", &MoveObjectUp::targetPosition);
    describeBinding(d);
}

void MoveObjectUp::onCreate() {
    done = false;
    if (platform::GameObject* object = moveObject.get()) {
        // Read before lower() moves the object, or the lowered place would become the target.
        // Placed at height 5 with a doTranslate of 3, it starts at 2 and rises to 5.
        targetPosition = object->transform().position();
        lower();
    }
}

void MoveObjectUp::lower() {
    if (platform::GameObject* object = moveObject.get()) {
        // Computed from the target, not from the current position, so lowering after a
        // half-finished rise does not add up.
        object->transform().setPosition(targetPosition - doTranslate);
    }
}

void MoveObjectUp::onTriggerEnter(const platform::Contact& other) {
    if (done || lineOf(other) == nullptr || !moveObject) {
        return;
    }
    sequence = world().system<platform::TweenSystem>().play(
        platform::tweenPosition(moveObject, targetPosition, doTime).withEase(setEase));
    GetLastTarget();
    done = true;
}

void MoveObjectUp::RecoveryEnterValue() {
    if (!done) {
        return;
    }
    done = false;
    // The rise is stopped first; still running, it would lift the object again after the lowering.
    killTween(world(), sequence);
    lower();
}

} // namespace Tessaro::inGame
