#pragma once

#include <vector>

#include "inGame/ChainMover.h"
#include "platform/core/GameObject.h"
#include "platform/math/Vec3.h"

namespace Tessaro::inGame {

// Scales AnimationObject through a chain of local scales when the line enters.
class MoveScale : public ChainMover {
public:
    struct Max {
        platform::Vec3 Scale;
        float PosTime = 0;
        float WaitTime = 0;

        static void describe(platform::Describer<Max>& d);
    };

    platform::Ref<platform::GameObject> AnimationObject;
    std::vector<Max> Sca;
    int SetEase = 4;
    // Local scale at the latest entry that played the steps.
    platform::Vec3 EnterScale;

    static void describe(platform::Describer<MoveScale>& d);

protected:
    bool recordEntryValue() override;
    void playSteps(StepChain& chain) override;
    void restoreEntryValue() override;
};

} // namespace Tessaro::inGame
