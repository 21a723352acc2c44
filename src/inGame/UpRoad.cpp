/*
 * Moves the object through a cycle of lowered, waiting and raised. The watch added by waitForLine
 * calls rise, which saves the lowered position and plays the tween; RecoveryEnterValue restores
 * that position and waits again. Unentered tells the two halves apart, and onCreate must come
 * first because it finds the line and lowers the object.
 */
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

void UpRoad::onEnable() {
    if (Unentered) {
        waitForLine();
    }
}

void UpRoad::onDisable() { world().system<platform::ProximityWatch>().cancel(watch_); }

void UpRoad::waitForLine() {
    if (!line) {
        return;
    }
    using Reach = platform::ProximityWatch::Reach;
    // The callback resolves a Ref when it fires and does nothing if the object is gone.
    watch_ = world().system<platform::ProximityWatch>().add(
        {&line->gameObject(), transform().position(), diffdis, oldVersion ? Reach::Ground : Reach::Space,
         [self = platform::Ref<UpRoad>(this)] {
             if (UpRoad* road = self.get()) {
                 road->rise();
             }
         }});
}

void UpRoad::rise() {
    Unentered = false;
    EnterValue = transform().localPosition();
    // The target is relative to the lowered position: placed at y = 5 with updis.y = 1, the object
    // waits at 4 and rises to 4 + 1 = 5.
    sequence = world().system<platform::TweenSystem>().play(
        platform::tweenPosition(&gameObject(), transform().position() + updis, needtime).withEase(SetEase));
    GetLastTarget();
}

void UpRoad::RecoveryEnterValue() {
    // Stopped first, since a rise still under way would go on moving the object after it is put
    // back.
    killTween(world(), sequence);
    if (Unentered) {
        return;
    }
    transform().setLocalPosition(EnterValue);
    Unentered = true;
    // A disabled object gets no watch here; onEnable adds it later because Unentered is true
    // again.
    if (isActiveAndEnabled()) {
        waitForLine();
    }
}

} // namespace Tessaro::inGame
