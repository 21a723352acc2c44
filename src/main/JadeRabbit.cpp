/*
 * Reduces the line's start and isFall flags to a state number each frame and plays the matching
 * animation when that number differs from the last one.
 */
#include "main/JadeRabbit.h"

#include <array>
#include <string>

#include "main/MainLine.h"
#include "platform/animation/Animator.h"
#include "platform/core/World.h"

namespace Tessaro::main {

namespace {

const platform::RegisterComponent<JadeRabbit> registration{"JadeRabbit"};

// By line state: 0 waiting, 1 running on the ground, 2 in the air.
const std::array<std::string, 3> kStateAnimations{"Skin_rabbit_ready", "Skin_rabbit_run", "Skin_rabbit_jump"};

int lineState(const MainLine& line) {
    // Tested first, so a line in the air before its run counts as waiting and not as jumping.
    if (!line.start) {
        return 0;
    }
    return line.isFall ? 2 : 1;
}

} // namespace

void JadeRabbit::onUpdate() {
    const MainLine* line = parent.get();
    if (!line) {
        return;
    }
    nowControl = lineState(*line);
    if (nowControl == lastControl) {
        return;
    }
    if (platform::Animator* animator = rabbitAnimator.get()) {
        animator->play(kStateAnimations[static_cast<std::size_t>(nowControl)]);
    }
    // Stored even without an animator, so one assigned later shows nothing new until the next
    // change of state.
    lastControl = nowControl;
}

void JadeRabbit::describe(platform::Describer<JadeRabbit>& d) {
    d.field("parent", &JadeRabbit::parent).field("rabbitAnimator", &JadeRabbit::rabbitAnimator);
}

} // namespace Tessaro::main
