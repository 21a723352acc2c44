/*
 * Ties a trigger to the OtherLine in MainMover: an entry starts it and records its local position,
 * which RecoveryEnterValue later hands to resetTo.
 */
#include "inGame/StartOtherLine.h"

#include "inGame/LineContact.h"
#include "main/OtherLine.h"
#include "platform/core/Registration.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<StartOtherLine> registration{"StartOtherLine"};
} // namespace

void StartOtherLine::describe(platform::Describer<StartOtherLine>& d) {
    d.field("MainMover", &StartOtherLine::MainMover).method("RecoveryEnterValue", &StartOtherLine::RecoveryEnterValue);
}

void StartOtherLine::onTriggerEnter(const platform::Contact& other) {
    main::OtherLine* mover = MainMover.get();
    if (enteringLine(other) == nullptr || mover == nullptr) {
        return;
    }
    mover->startRunning();
    EnterPosition = mover->transform().localPosition();
}

void StartOtherLine::RecoveryEnterValue() {
    main::OtherLine* mover = MainMover.get();
    // Without a start, EnterPosition may still be its default of zero, and a reset would send the
    // mover to its parent's origin.
    if (mover == nullptr || !mover->Started) {
        return;
    }
    mover->resetTo(EnterPosition);
}

} // namespace Tessaro::inGame
