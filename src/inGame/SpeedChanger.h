#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace Tessaro::inGame {

// Sets the line's speed when the running line enters its volume.
class SpeedChanger : public platform::Component {
public:
    float Speed = 2.4f;

    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<SpeedChanger>& d);
};

} // namespace Tessaro::inGame
