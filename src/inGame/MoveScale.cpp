/*
 * Supplies the scale-specific parts of a ChainMover: recording the object's scale, running it
 * through the steps, and setting it back. Steps, entry value and restore all use local scale, so
 * no conversion between spaces is involved.
 */
#include "inGame/MoveScale.h"

#include "platform/core/Registration.h"
#include "platform/tween/TransformTweens.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<MoveScale> registration{"MoveScale"};
} // namespace

void MoveScale::Max::describe(platform::Describer<Max>& d) {
    d.field("Scale", &Max::Scale).field("PosTime", &Max::PosTime).field("WaitTime", &Max::WaitTime);
}

void MoveScale::describe(platform::Describer<MoveScale>& d) {
    d.field("AnimationObject", &MoveScale::AnimationObject)
        .field("Sca", &MoveScale::Sca)
        .field("SetEase", &MoveScale::SetEase)
        .field("EnterScale", &MoveScale::EnterScale);
    describeChain(d);
}

bool MoveScale::recordEntryValue() {
    platform::GameObject* object = AnimationObject.get();
    // False reports that there is no object and so nothing was recorded; EnterScale then keeps its
    // previous value.
    if (object == nullptr) {
        return false;
    }
    EnterScale = object->transform().localScale();
    return true;
}

void MoveScale::playSteps(StepChain& chain) {
    // The first function sets a step's scale at once, the second builds the eased tween. Both take
    // the step's value as absolute: after a step to 2, another to 3 ends at 3, not 6.
    playEach(
        Sca, &Max::PosTime, chain, [this](const Max& step) { AnimationObject->transform().setLocalScale(step.Scale); },
        [this](const Max& step) {
            return platform::tweenLocalScale(AnimationObject, step.Scale, step.PosTime).withEase(SetEase);
        });
}

void MoveScale::restoreEntryValue() {
    if (platform::GameObject* object = AnimationObject.get()) {
        object->transform().setLocalScale(EnterScale);
    }
}

} // namespace Tessaro::inGame
