#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"

namespace Tessaro::main {
class CameraShake;
}

namespace Tessaro::inGame {

// Shakes the camera for `seconds` with strength `quake` when the running line enters its volume.
class CameraShakeTrigger : public platform::Component {
public:
    platform::Ref<main::CameraShake> CameraShake;
    float seconds = 1;
    float quake = 2;

    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<CameraShakeTrigger>& d);
};

} // namespace Tessaro::inGame
