#include "inGame/UpSize.h"

#include <cmath>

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
    transform().setLocalScale(transform().localScale() - upsca);
}

bool UpSize::lineIsNear() const {
    const platform::Vec3 gap = line->transform().position() - transform().position();
    return std::abs(gap.x) <= diffdis && std::abs(gap.z) <= diffdis;
}

void UpSize::onUpdate() {
    if (!Entered || !line || !lineIsNear()) {
        return;
    }
    Entered = false;
    EnterScale = transform().localScale();
    sequence = world().system<platform::TweenSystem>().play(
        platform::tweenLocalScale(&gameObject(), EnterScale + upsca, needtime).withEase(SetEase));
    GetLastTarget();
}

void UpSize::RecoveryEnterValue() {
    killTween(world(), sequence);
    if (Entered) {
        return;
    }
    transform().setLocalScale(EnterScale);
    Entered = true;
}

} // namespace Tessaro::inGame
