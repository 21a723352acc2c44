#pragma once

#include <vector>

#include "Collections/RevivalAware.h"
#include "inGame/MoverSteps.h"
#include "platform/core/FieldCodec.h"
#include "platform/tween/TweenHandle.h"

namespace Tessaro::inGame {

// What MovePosition, MoveRotate, MoveScale and MoveFade share: when the line enters the
// volume it records the driven value, applies the instant steps at once and plays the timed
// ones in order, each followed by its pause; then it binds to the current revival target.
// A stopped line plays nothing but still binds. A revival at a bound target stops the chain
// where it stands and puts the value recorded at the latest entry back. The chain movers
// have no frame tick.
class ChainMover : public Collections::RevivalAware {
public:
    // Set at the first entry that played the steps; never cleared.
    bool Entered = false;
    // The sequence of the latest entry; an earlier one still playing is let go.
    platform::TweenHandle sequence;

    void onTriggerEnter(const platform::Contact& other) final;
    void RecoveryEnterValue() final;

protected:
    // Records the driven value at entry; false, and the entry is abandoned, when the driven
    // object is missing.
    virtual bool recordEntryValue() = 0;
    // Applies the instant steps and appends the timed ones to CHAIN, in their order.
    virtual void playSteps(StepChain& chain) = 0;
    virtual void restoreEntryValue() = 0;
    virtual bool restoresOnRevival() const { return true; }
    // Whether a body that is not the line binds it (without playing).
    virtual bool bindsOnAnyBody() const { return false; }

    // Each step of STEPS in order: instant ones through APPLY_NOW at once, timed ones as the
    // tween TWEEN_OF makes followed by its pause.
    template <class Step, class ApplyNow, class TweenOf>
    static void playEach(const std::vector<Step>& steps, float Step::*duration, StepChain& chain, ApplyNow applyNow,
                         TweenOf tweenOf) {
        for (const Step& step : steps) {
            if (isInstantStep(step.*duration)) {
                applyNow(step);
            } else {
                chain.append(tweenOf(step), step.WaitTime);
            }
        }
    }

    template <class T> static void describeChain(platform::Describer<T>& d) {
        d.template field<bool>("Entered", &T::Entered);
        describeBinding(d);
    }
};

} // namespace Tessaro::inGame
