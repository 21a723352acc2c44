#pragma once

#include <vector>

#include "inGame/ChainMover.h"
#include "platform/core/GameObject.h"
#include "platform/math/Vec3.h"

namespace Tessaro::inGame {

// Moves AnimationObject through a chain of world positions when the line enters.
class MovePosition : public ChainMover {
public:
    struct Max {
        platform::Vec3 Pos;
        float PosTime = 0;
        float WaitTime = 0;

        static void describe(platform::Describer<Max>& d);
    };

    platform::Ref<platform::GameObject> AnimationObject;
    std::vector<Max> Position;
    int SetEase = 4;
    // Whether a revival puts the object back; it stops the moves either way.
    bool EnterValueOnRevival = true;
    // Local position at the latest entry that played the steps.
    platform::Vec3 EnterPosition;

    static void describe(platform::Describer<MovePosition>& d);

protected:
    bool recordEntryValue() override;
    void playSteps(StepChain& chain) override;
    void restoreEntryValue() override;
    bool restoresOnRevival() const override { return EnterValueOnRevival; }
};

} // namespace Tessaro::inGame
