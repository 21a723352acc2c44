/*
 * Copies Speed into the mainObjects of a line that enters while not stopped; the previous speed is
 * not kept here, so this component cannot restore it.
 */
#include "inGame/SpeedChanger.h"

#include "inGame/LineContact.h"
#include "platform/core/Registration.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<SpeedChanger> registration{"SpeedChanger"};
} // namespace

void SpeedChanger::describe(platform::Describer<SpeedChanger>& d) { d.field("Speed", &SpeedChanger::Speed); }

void SpeedChanger::onTriggerEnter(const platform::Contact& other) {
    if (main::MainLine* line = enteringLine(other); line != nullptr && !line->Is_Stop) {
        line->mainObjects.Speed = Speed;
    }
}

} // namespace Tessaro::inGame
