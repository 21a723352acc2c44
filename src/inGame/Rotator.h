#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/math/Vec3.h"

namespace Tessaro::inGame {

// Spins its object about axis, in the object's own frame, at rpm turns a minute.
class Rotator : public platform::Component {
public:
    float rpm = 10;
    platform::Vec3 axis{1, 0, 0};

    void onUpdate() override;

    static void describe(platform::Describer<Rotator>& d);
};

} // namespace Tessaro::inGame
