#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/math/Vec3.h"

namespace Tessaro::inGame {

// Gives the running line that enters its volume a new heading and a new pair of turn
// headings, switches its turning on or off, and starts a new body segment at the new heading.
class SetLineTurn : public platform::Component {
public:
    platform::Vec3 Forward{0, 0, 0};
    platform::Vec3 NewTurnFoward1{0, 90, 0};
    platform::Vec3 NewTurnFoward2{0, 0, 0};
    bool EnableLineTurning = true;

    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<SetLineTurn>& d);
};

} // namespace Tessaro::inGame
