#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/math/Vec3.h"

namespace Tessaro::main {
class CameraFollower;
}

namespace Tessaro::inGame {

// Retargets the camera follower when the running line enters its volume: stops the tweens
// an earlier trigger left on the follower (also those of values this one leaves alone) and
// tweens the values it is set to change, all over NeedTime. The follower keeps the tweens'
// handles, so a checkpoint's revival stops them too.
class CameraTrigger : public platform::Component {
public:
    platform::Ref<main::CameraFollower> SetCamera;
    bool ActivePosition = true;
    platform::Vec3 NewAddPosition{0, 0, 0};
    bool ActiveRotate = true;
    // Euler angles, tweened as three plain numbers: 350 to 10 turns back through 340 degrees.
    platform::Vec3 NewRotate{45, 45, 0};
    bool ActiveDistance = true;
    float NewDistance = 25;
    bool ActiveSpeed = true;
    float NewFollowSpeed = 2.4f;
    int Ease = 4;
    bool Following = true;
    float NeedTime = 2;

    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<CameraTrigger>& d);
};

} // namespace Tessaro::inGame
