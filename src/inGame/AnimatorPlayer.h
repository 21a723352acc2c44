#pragma once

#include <vector>

#include "Collections/RevivalAware.h"
#include "main/MainLine.h"
#include "platform/animation/Animator.h"
#include "platform/core/FieldCodec.h"

namespace Tessaro::inGame {

// Lets a list of animators run at `Speed` while the line runs, once the line has entered
// its volume; they stand still before, and whenever the line stops. A revival at its bound
// target restarts their current states from the beginning and holds them there until the
// line enters again.
class AnimatorPlayer : public Collections::RevivalAware {
public:
    std::vector<platform::Ref<platform::Animator>> Animators;
    float Speed = 1;
    bool Entered = false;
    // The scene's line, found at creation.
    platform::Ref<main::MainLine> Line;

    void onCreate() override;
    // Entries while the line is stopped are ignored.
    void onTriggerEnter(const platform::Contact& other) override;
    // The animators' speed follows the line's run state.
    void onUpdate() override;
    void RecoveryEnterValue() override;

    static void describe(platform::Describer<AnimatorPlayer>& d);

private:
    void setSpeed(float speed);
};

} // namespace Tessaro::inGame
