#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace Tessaro::inGame {

// Throws the line upward when it enters its volume, halted or not: an instant change of its
// velocity by JumpPower, whatever its mass.
class JumpTrigger : public platform::Component {
public:
    float JumpPower = 0;

    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<JumpTrigger>& d);
};

} // namespace Tessaro::inGame
