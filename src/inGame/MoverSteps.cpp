/*
 * Helpers shared by the movers: recognising the line, building a sequence of timed steps, and
 * stopping a tween by its handle.
 */
#include "inGame/MoverSteps.h"

#include "main/MainLine.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::inGame {

main::MainLine* lineOf(const platform::Contact& other) {
    return other.gameObject != nullptr ? other.gameObject->getComponent<main::MainLine>() : nullptr;
}

StepChain::StepChain(platform::World& world)
    : world_(world), sequence_(world.system<platform::TweenSystem>().sequence()) {}

void StepChain::append(platform::TweenSpec tween, float waitSeconds) {
    auto& tweens = world_.system<platform::TweenSystem>();
    tweens.append(sequence_, std::move(tween));
    // A zero or negative wait adds no pause. A one-second tween with a wait of 0.5 lets the next
    // start at 1.5 seconds.
    if (waitSeconds > 0) {
        tweens.appendInterval(sequence_, waitSeconds);
    }
}

void killTween(platform::World& world, platform::TweenHandle tween) { world.system<platform::TweenSystem>().kill(tween); }

} // namespace Tessaro::inGame
