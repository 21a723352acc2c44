#pragma once

#include <vector>

#include "inGame/ChainMover.h"
#include "platform/scene3d/MeshRenderer.h"

namespace Tessaro::inGame {

// Fades the alpha of AnimationObject's own material (its copy, not the shared one) through
// a chain of values when the line enters; red, green and blue stay as they are. The fades
// use the default easing, out-quad: it has no easing field.
class MoveFade : public ChainMover {
public:
    struct Max {
        // Percent, 0 to 100.
        float AlphaPer = 0;
        float FadeTime = 0;
        float WaitTime = 0;

        static void describe(platform::Describer<Max>& d);
    };

    platform::Ref<platform::MeshRenderer> AnimationObject;
    std::vector<Max> AlphaPercentage;
    // The main colour's alpha at the latest entry that played the steps, a fraction 0 to 1.
    float EnterAlphaPer = 0;

    static void describe(platform::Describer<MoveFade>& d);

protected:
    bool recordEntryValue() override;
    void playSteps(StepChain& chain) override;
    void restoreEntryValue() override;

private:
    void setAlpha(float alpha);
};

} // namespace Tessaro::inGame
