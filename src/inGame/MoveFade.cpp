/*
 * Supplies the alpha-specific parts of a ChainMover: noting the current alpha, playing the steps,
 * and writing the noted alpha back. Instant steps and the restore share setAlpha, while timed
 * steps become material tweens.
 */
#include "inGame/MoveFade.h"

#include "platform/core/Registration.h"
#include "platform/scene3d/RenderTweens.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<MoveFade> registration{"MoveFade"};
} // namespace

void MoveFade::Max::describe(platform::Describer<Max>& d) {
    d.field("AlphaPer", &Max::AlphaPer).field("FadeTime", &Max::FadeTime).field("WaitTime", &Max::WaitTime);
}

void MoveFade::describe(platform::Describer<MoveFade>& d) {
    d.field("AnimationObject", &MoveFade::AnimationObject)
        .field("AlphaPercentage", &MoveFade::AlphaPercentage)
        .field("EnterAlphaPer", &MoveFade::EnterAlphaPer);
    describeChain(d);
}

bool MoveFade::recordEntryValue() {
    platform::MeshRenderer* renderer = AnimationObject.get();
    if (renderer == nullptr) {
        return false;
    }
    // Stored as the material's own fraction, not as a percentage like the steps, so
    // restoreEntryValue passes it on without dividing by 100.
    EnterAlphaPer = renderer->material()->color().a;
    return true;
}

void MoveFade::setAlpha(float alpha) {
    // AnimationObject must be set here, as it is dereferenced unchecked.
    const platform::MaterialRef& material = AnimationObject->material();
    platform::Color color = material->color();
    color.a = alpha;
    material->setColor(color);
}

void MoveFade::playSteps(StepChain& chain) {
    // The first function applies a step at once, the second builds its tween. Both convert percent
    // to a fraction: AlphaPer 40 becomes alpha 0.4.
    playEach(
        AlphaPercentage, &Max::FadeTime, chain, [this](const Max& step) { setAlpha(step.AlphaPer / 100); },
        [this](const Max& step) {
            return platform::tweenMaterialAlpha(AnimationObject->material(), step.AlphaPer / 100, step.FadeTime);
        });
}

void MoveFade::restoreEntryValue() {
    if (AnimationObject) {
        setAlpha(EnterAlphaPer);
    }
}

} // namespace Tessaro::inGame
