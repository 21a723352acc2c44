#pragma once

#include <vector>

#include "inGame/ChainMover.h"
#include "platform/core/GameObject.h"
#include "platform/math/Vec3.h"

namespace Tessaro::inGame {

// Turns AnimationObject through a chain of world orientations (Euler angles) when the line
// enters, each the shortest way. Any other body that enters binds it without playing.
class MoveRotate : public ChainMover {
public:
    struct Max {
        platform::Vec3 Rot;
        float PosTime = 0;
        float WaitTime = 0;

        static void describe(platform::Describer<Max>& d);
    };

    platform::Ref<platform::GameObject> AnimationObject;
    std::vector<Max> Rotate;
    int SetEase = 4;
    // Local Euler angles at the latest entry that played the steps.
    platform::Vec3 EnterRot;

    static void describe(platform::Describer<MoveRotate>& d);

protected:
    bool recordEntryValue() override;
    void playSteps(StepChain& chain) override;
    void restoreEntryValue() override;
    bool bindsOnAnyBody() const override { return true; }
};

} // namespace Tessaro::inGame
