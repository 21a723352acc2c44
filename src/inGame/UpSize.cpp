/*
 * Takes upsca off the object's scale at creation and tweens it back when the watch reports the
 * line. Entered reads the other way round from its name: true means still waiting, and grow clears
 * it. A revival restores the scale saved by grow and, if the object is enabled, waits again.
 */
#include "inGame/UpSize.h"

#include "inGame/MoverSteps.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<UpSize> registration{"UpSize"};
} // namespace

void UpSize::describe(platform::Describer<UpSize>& d) {
    d.field("diffdis", &UpSize::diffdis)
        .field("needtime", &UpSize::needtime)
        .field("upsca", &UpSize::upsca)
        .field("SetEase", &UpSize::SetEase)
        .field("Entered", &UpSize::Entered)
        .field("EnterScale", &UpSize::EnterScale);
    describeBinding(d);
}

void UpSize::onCreate() {
    line = world().findComponent<main::MainLine>();
    // Subtracted per axis: a scale of (1, 3, 1) with the default upsca waits at (1, 2, 1), and
    // grow returns it to (1, 3, 1).
    transform().setLocalScale(transform().localScale() - upsca);
}

void UpSize::onEnable() {
    if (Entered) {
        waitForLine();
    }
}

// Withdraws the pending watch; onEnable adds another as long as Entered is still true.
void UpSize::onDisable() { world().system<platform::ProximityWatch>().cancel(watch_); }

void UpSize::waitForLine() {
    if (!line) {
        return;
    }
    watch_ = world().system<platform::ProximityWatch>().add(
        {&line->gameObject(), transform().position(), diffdis, platform::ProximityWatch::Reach::Square,
         [self = platform::Ref<UpSize>(this)] {
             if (UpSize* box = self.get()) {
                 box->grow();
             }
         }});
}

void UpSize::grow() {
    Entered = false;
    EnterScale = transform().localScale();
    sequence = world().system<platform::TweenSystem>().play(
        platform::tweenLocalScale(&gameObject(), EnterScale + upsca, needtime).withEase(SetEase));
    GetLastTarget();
}

void UpSize::RecoveryEnterValue() {
    killTween(world(), sequence);
    // Before any growth EnterScale has not been filled in by grow, so there is nothing to restore.
    if (Entered) {
        return;
    }
    transform().setLocalScale(EnterScale);
    Entered = true;
    if (isActiveAndEnabled()) {
        waitForLine();
    }
}

} // namespace Tessaro::inGame
