#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/math/Vec3.h"

namespace Tessaro::inGame {

// Sets the line's gravity, and the physics world's, when the running line enters its volume.
class GravityChanger : public platform::Component {
public:
    platform::Vec3 Gravity{0, -9.8f, 0};

    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<GravityChanger>& d);
};

} // namespace Tessaro::inGame
