/*
 * Playing and binding are separate results of an entry: a running line gets both, a stopped one
 * only the binding, and a missing driven object ends the entry before either.
 */
#include "inGame/ChainMover.h"

#include "main/MainLine.h"

namespace Tessaro::inGame {

void ChainMover::onTriggerEnter(const platform::Contact& other) {
    const main::MainLine* line = lineOf(other);
    if (line == nullptr) {
        if (bindsOnAnyBody()) {
            GetLastTarget();
        }
        return;
    }
    if (!line->Is_Stop) {
        // Recording comes first because instant steps overwrite the driven value as soon as they
        // are applied.
        if (!recordEntryValue()) {
            return;
        }
        Entered = true;
        StepChain chain(world());
        playSteps(chain);
        sequence = chain.handle();
    }
    GetLastTarget();
}

void ChainMover::RecoveryEnterValue() {
    killTween(world(), sequence);
    if (Entered && restoresOnRevival()) {
        restoreEntryValue();
    }
}

} // namespace Tessaro::inGame
