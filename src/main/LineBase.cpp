/*
 * Takes the line from resting on the base to being free to run. onCreate finds the line and works
 * out where the base will sink to, onStart attaches and freezes the line, LaunchBase starts the
 * movement and books Starting, and Starting detaches and frees the line. Done lets only the first
 * launch through.
 */
#include "main/LineBase.h"

#include <vector>

#include "interfaces/MenuMusic.h"
#include "main/CameraFollower.h"
#include "main/MainLine.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Instantiate.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenProperty.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::main {

namespace {

const platform::RegisterComponent<LineBase> registration{"LineBase"};

constexpr double kLaunchDustLifetime = 3.0;
// Sinks the base a little below the track, so its top never stands proud of the road.
constexpr float kSinkMargin = 0.01f;

} // namespace

void LineBase::describe(platform::Describer<LineBase>& d) {
    d.field("DownTime", &LineBase::DownTime)
        .field("DownValue", &LineBase::DownValue)
        .field("LandEffectDeviation", &LineBase::LandEffectDeviation)
        .field("Done", &LineBase::Done)
        .method("LaunchBase", &LineBase::LaunchBase)
        .method("Starting", &LineBase::Starting);
}

void LineBase::onCreate() {
    menuMusic_ = world().findObject(interfaces::MenuMusic::kObjectName);
    DownRotation = {0, 180, 0};
    // Must come before killTweens, which passes over the line while line_ is empty.
    line_ = world().findComponent<MainLine>();
    killTweens();
    const platform::Vec3 at = transform().position();
    // With a DownValue of 2, a base at y = 0 gets a target of y = -2.01.
    DownPosition = {at.x, at.y - DownValue - kSinkMargin, at.z};
}

void LineBase::onStart() {
    MainLine* line = line_.get();
    if (line == nullptr) {
        return;
    }
    holdLine(*line, true);
    // As a child, the line is carried down by the tween that moves the base.
    line->transform().setParent(&gameObject());
}

void LineBase::holdLine(MainLine& line, bool held) {
    // The line reads its start tap in its own update, so a line switched off cannot begin a run
    // while it is held.
    line.setEnabled(!held);
    if (auto* body = line.getComponent<platform::Rigidbody>()) {
        body->setKinematic(held);
    }
    if (CameraFollower* follower = rigFollower()) {
        follower->setEnabled(!held);
    }
}

CameraFollower* LineBase::rigFollower() const {
    const MainLine* line = line_.get();
    // The rig is the parent of the line's camera; each link may be missing, and null is then
    // passed down the chain.
    const platform::Camera* camera = line != nullptr ? line->mainObjects.MainCamera.get() : nullptr;
    const platform::GameObject* rig = camera != nullptr ? camera->transform().parent() : nullptr;
    return rig != nullptr ? rig->getComponent<CameraFollower>() : nullptr;
}

void LineBase::killTweens() {
    auto& tweens = world().system<platform::TweenSystem>();
    tweens.killTarget(platform::tweenTargetKey(&gameObject()));
    if (const MainLine* line = line_.get()) {
        tweens.killTarget(platform::tweenTargetKey(line));
    }
}

void LineBase::LaunchBase() {
    MainLine* line = line_.get();
    // A second call would book another Starting and sink the base again after the line had been
    // released.
    if (Done || line == nullptr) {
        return;
    }
    auto& tweens = world().system<platform::TweenSystem>();
    tweens.play(platform::tweenPosition(&gameObject(), DownPosition, DownTime));
    tweens.play(platform::tweenLocalRotation(&line->gameObject(), platform::Quat::euler(DownRotation), DownTime));
    platform::Vec3 dustAt = line->transform().position();
    dustAt.y += LandEffectDeviation;
    // The result is tested because there may be no dust to remove.
    if (auto* dust = platform::instantiate(world(), line->mainObjects.LandEffect, dustAt,
                                           platform::Quat::euler(90, 0, 0))) {
        world().destroy(*dust, kLaunchDustLifetime);
    }
    if (platform::GameObject* music = menuMusic_.get()) {
        world().destroy(*music);
    }
    // Uses the same DownTime as the two tweens, so the release falls due as they end.
    invoke("Starting", DownTime);
    Done = true;
}

void LineBase::Starting() {
    MainLine* line = line_.get();
    // Stops the base's tween should it still be short of its end when the timer fires.
    killTweens();
    // A copy: each child leaves the list as it is detached.
    const std::vector<platform::GameObject*> children = transform().children();
    for (platform::GameObject* child : children) {
        child->transform().setParent(nullptr);
    }
    // The children are let go even without a line; only the steps below need one.
    if (line == nullptr) {
        return;
    }
    // Without a parent, local angles are world angles, so the line faces TurnForward1 whatever
    // spin it had. That is also the heading MainLine::onCreate stores as Forward, so the first
    // turn goes the right way.
    line->transform().setLocalEulerAngles(line->mainObjects.TurnForward1);
    // Comes last, so that the line and its body wake with the final heading already set.
    holdLine(*line, false);
}

} // namespace Tessaro::main
