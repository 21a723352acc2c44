#include "inGame/UpRoad.h"

#include "inGame/MoverSteps.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<UpRoad> registration{"UpRoad"};
} // namespace

void UpRoad::describe(platform::Describer<UpRoad>& d) {
    d.field("oldVersion", &UpRoad::oldVersion)
        .field("diffdis", &UpRoad::diffdis)
        .field("needtime", &UpRoad::needtime)
        .field("updis", &UpRoad::updis)
        .field("SetEase", &UpRoad::SetEase)
        .field("Unentered", &UpRoad::Unentered)
        .field("EnterValue", &UpRoad::EnterValue);
    describeBinding(d);
}

void UpRoad::onCreate() {
    line = world().findComponent<main::MainLine>();
    transform().setPosition(transform().position() - updis);
}

bool UpRoad::lineIsNear() const {
    const platform::Vec3 gap = line->transform().position() - transform().position();
    const float dy = oldVersion ? 0.0f : gap.y;
    return gap.x * gap.x + dy * dy + gap.z * gap.z <= diffdis * diffdis;
}

void UpRoad::onUpdate() {
    if (!Unentered || !line || !lineIsNear()) {
        return;
    }
    Unentered = false;
    EnterValue = transform().localPosition();
    sequence = world().system<platform::TweenSystem>().play(
        platform::tweenPosition(&gameObject(), transform().position() + updis, needtime).withEase(SetEase));
    GetLastTarget();
}

void UpRoad::RecoveryEnterValue() {
    killTween(world(), sequence);
    if (Unentered) {
        return;
    }
    transform().setLocalPosition(EnterValue);
    Unentered = true;
}

} // namespace Tessaro::inGame
