/*
 * Runs the wired hook once per trigger entry of the line, with no memory of earlier ones, so a
 * line that comes back in invokes it again.
 */
#include "inGame/EventsPlayer.h"

#include "inGame/LineEntry.h"
#include "platform/core/Registration.h"

namespace Tessaro::inGame {

namespace {

const platform::RegisterComponent<EventsPlayer> registration{"EventsPlayer"};

} // namespace

void EventsPlayer::describe(platform::Describer<EventsPlayer>& d) { d.field("Events", &EventsPlayer::Events); }

void EventsPlayer::onTriggerEnter(const platform::Contact& other) {
    if (enteringLine(other) != nullptr) {
        Events.invoke();
    }
}

} // namespace Tessaro::inGame
