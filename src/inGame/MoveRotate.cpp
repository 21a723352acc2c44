/*
 * Supplies the rotation-specific parts of a ChainMover: recording the object's orientation,
 * turning it through the steps, and turning it back. Steps are given in world space, the recorded
 * entry value in the parent's space.
 */
#include "inGame/MoveRotate.h"

#include "platform/core/Registration.h"
#include "platform/tween/TransformTweens.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<MoveRotate> registration{"MoveRotate"};
} // namespace

void MoveRotate::Max::describe(platform::Describer<Max>& d) {
    d.field("Rot", &Max::Rot).field("PosTime", &Max::PosTime).field("WaitTime", &Max::WaitTime);
}

void MoveRotate::describe(platform::Describer<MoveRotate>& d) {
    d.field("AnimationObject", &MoveRotate::AnimationObject)
        .field("Rotate", &MoveRotate::Rotate)
        .field("SetEase", &MoveRotate::SetEase)
        .field("EnterRot", &MoveRotate::EnterRot);
    describeChain(d);
}

bool MoveRotate::recordEntryValue() {
    platform::GameObject* object = AnimationObject.get();
    if (object == nullptr) {
        return false;
    }
    // Being local, this keeps its meaning when the parent turns between the entry and the restore.
    EnterRot = object->transform().localEulerAngles();
    return true;
}

void MoveRotate::playSteps(StepChain& chain) {
    playEach(
        Rotate, &Max::PosTime, chain, [this](const Max& step) { AnimationObject->transform().setEulerAngles(step.Rot); },
        [this](const Max& step) {
            // The goal is a quaternion, which holds an orientation and not a number of turns. From
            // 0, a step to 270 degrees about one axis turns 90 the other way, and one to 360 does
            // not visibly turn; a full spin needs several steps of less than 180.
            return platform::tweenRotation(AnimationObject, platform::Quat::euler(step.Rot), step.PosTime)
                .withEase(SetEase);
        });
}

void MoveRotate::restoreEntryValue() {
    if (platform::GameObject* object = AnimationObject.get()) {
        object->transform().setLocalEulerAngles(EnterRot);
    }
}

} // namespace Tessaro::inGame
