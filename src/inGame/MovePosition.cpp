/*
 * Supplies the position-specific parts of a ChainMover: recording where the object is, moving it
 * through the steps, and putting it back. The recorded value must exist before the steps run,
 * since an instant step overwrites the position directly.
 */
#include "inGame/MovePosition.h"

#include "platform/core/Registration.h"
#include "platform/tween/TransformTweens.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<MovePosition> registration{"MovePosition"};
} // namespace

void MovePosition::Max::describe(platform::Describer<Max>& d) {
    d.field("Pos", &Max::Pos).field("PosTime", &Max::PosTime).field("WaitTime", &Max::WaitTime);
}

void MovePosition::describe(platform::Describer<MovePosition>& d) {
    d.field("AnimationObject", &MovePosition::AnimationObject)
        .field("Position", &MovePosition::Position)
        .field("SetEase", &MovePosition::SetEase)
        .field("EnterValueOnRevival", &MovePosition::EnterValueOnRevival)
        .field("EnterPosition", &MovePosition::EnterPosition);
    describeChain(d);
}

bool MovePosition::recordEntryValue() {
    platform::GameObject* object = AnimationObject.get();
    if (object == nullptr) {
        return false;
    }
    // Local, although the steps are in world space: if the parent has moved by the time of the
    // restore, the object returns to the same place relative to that parent.
    EnterPosition = object->transform().localPosition();
    return true;
}

void MovePosition::playSteps(StepChain& chain) {
    // The first function jumps to the step's position, the second builds a tween to it with
    // SetEase. A PosTime of 0 therefore jumps, and one of 2 glides for two seconds.
    playEach(
        Position, &Max::PosTime, chain,
        [this](const Max& step) { AnimationObject->transform().setPosition(step.Pos); },
        [this](const Max& step) { return platform::tweenPosition(AnimationObject, step.Pos, step.PosTime).withEase(SetEase); });
}

void MovePosition::restoreEntryValue() {
    if (platform::GameObject* object = AnimationObject.get()) {
        object->transform().setLocalPosition(EnterPosition);
    }
}

} // namespace Tessaro::inGame
