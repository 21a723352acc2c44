/*
 * Reaches a fixed heading through the line's ordinary turn: both turn directions become
 * EndForward, one ChangeDirection follows, and then turning is disabled.
 */
#include "inGame/EndTurn.h"

#include "Collections/CheckPointTrigger.h"
#include "Collections/CrownTrigger.h"
#include "inGame/LineContact.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<EndTurn> registration{"EndTurn"};
} // namespace

void EndTurn::describe(platform::Describer<EndTurn>& d) { d.field("EndForward", &EndTurn::EndForward); }

void EndTurn::onCreate() { MainLine = world().findComponent<main::MainLine>(); }

bool EndTurn::onRevivalTarget() const {
    return getComponent<Collections::CrownTrigger>() != nullptr ||
           getComponent<Collections::CheckPointTrigger>() != nullptr;
}

void EndTurn::onTriggerEnter(const platform::Contact& other) {
    main::MainLine* entering = enteringLine(other);
    if (entering == nullptr) {
        return;
    }
    // Covers a line that could not be found at creation. Otherwise the line stored then is the one
    // turned.
    if (!MainLine) {
        MainLine = entering;
    }
    main::MainLine& line = *MainLine;
    // The components on this object are looked up only for a stopped line; a running one passes
    // without it.
    if (line.Is_Stop && !onRevivalTarget()) {
        return;
    }
    line.mainObjects.TurnForward1 = EndForward;
    line.mainObjects.TurnForward2 = EndForward;
    // Whichever heading the line had, the turn takes it to EndForward.
    line.ChangeDirection();
    // Comes after the turn, so that ChangeDirection still runs with the flag as the line had it.
    line.mainObjects.EnableTurn = false;
}

} // namespace Tessaro::inGame
