/*
 * Overwrites the entering line's rotation, headings and turn switch in one pass, then has it
 * create a body. The old values are not saved here, and a stopped line is left untouched.
 */
#include "inGame/SetLineTurn.h"

#include "inGame/LineContact.h"
#include "platform/core/Registration.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<SetLineTurn> registration{"SetLineTurn"};
} // namespace

void SetLineTurn::describe(platform::Describer<SetLineTurn>& d) {
    d.field("Forward", &SetLineTurn::Forward)
        .field("NewTurnFoward1", &SetLineTurn::NewTurnFoward1)
        .field("NewTurnFoward2", &SetLineTurn::NewTurnFoward2)
        .field("EnableLineTurning", &SetLineTurn::EnableLineTurning);
}

void SetLineTurn::onTriggerEnter(const platform::Contact& other) {
    main::MainLine* line = enteringLine(other);
    if (line == nullptr || line->Is_Stop) {
        return;
    }
    // Forward holds Euler angles, not a direction vector, and also becomes the stored heading.
    line->transform().setEulerAngles(Forward);
    main::MainObjects& objects = line->mainObjects;
    objects.Forward = Forward;
    objects.TurnForward1 = NewTurnFoward1;
    objects.TurnForward2 = NewTurnFoward2;
    objects.EnableTurn = EnableLineTurning;
    // Comes last so that rotation and headings are already the new ones.
    line->CreateLineBody();
}

} // namespace Tessaro::inGame
