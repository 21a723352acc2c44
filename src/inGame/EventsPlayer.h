#pragma once

#include "platform/core/Component.h"
#include "platform/core/EventHook.h"
#include "platform/core/FieldCodec.h"

namespace Tessaro::inGame {

// Invokes a hook that level data wires to anything, whenever the line enters its volume,
// stopped or not. Not undone by a revival.
class EventsPlayer : public platform::Component {
public:
    platform::EventHook Events;

    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<EventsPlayer>& d);
};

} // namespace Tessaro::inGame
