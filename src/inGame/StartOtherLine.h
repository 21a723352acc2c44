#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/math/Vec3.h"

namespace Tessaro::main {
class OtherLine;
}

namespace Tessaro::inGame {

// Sets a secondary line running when the player's line enters its volume, halted or not;
// a second entry starts it again from wherever it is. Every revival, at any checkpoint or
// crown, calls RecoveryEnterValue directly: a started line goes back, idle, to where it
// was started, and waits for the next entry.
class StartOtherLine : public platform::Component {
public:
    platform::Ref<main::OtherLine> MainMover;
    // The secondary line's local position when it was started.
    platform::Vec3 EnterPosition{0, 0, 0};

    void onTriggerEnter(const platform::Contact& other) override;
    void RecoveryEnterValue();

    static void describe(platform::Describer<StartOtherLine>& d);
};

} // namespace Tessaro::inGame
