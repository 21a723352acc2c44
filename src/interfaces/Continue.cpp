/*
 * Click starts the fog and camera tweens, hides the UI and schedules StartRevival, which does the
 * actual revival. A missing line or camera skips only its own part of the closing; without a line,
 * StartRevival does nothing.
 */
#include "interfaces/Continue.h"

#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene3d/RenderTweens.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::interfaces {

namespace {

const platform::RegisterComponent<Continue> registration{"Continue"};

constexpr float kCloseSeconds = 0.75f;
constexpr float kClosedFogEnd = 0.1f;
// Lies beyond kClosedFogEnd, so once the view has closed, what the far plane cuts off is already
// fully fogged.
constexpr float kClosedFarClip = 1.1f;
// Longer than kCloseSeconds: 1.0 - 0.75 leaves a quarter of a second with the view closed before
// the revival.
constexpr double kRevivalDelay = 1.0;

} // namespace

void Continue::describe(platform::Describer<Continue>& d) {
    d.field("ContinueUI", &Continue::ContinueUI)
        .method("Click", &Continue::Click)
        .method("StartRevival", &Continue::StartRevival);
}

void Continue::onCreate() {
    MainLine = world().findComponent<main::MainLine>();
}

void Continue::Click() {
    auto& tweens = world().system<platform::TweenSystem>();
    tweens.play(platform::tweenFogStart(world(), 0, kCloseSeconds));
    tweens.play(platform::tweenFogEnd(world(), kClosedFogEnd, kCloseSeconds));
    if (const main::MainLine* line = MainLine.get()) {
        if (platform::Camera* camera = line->mainObjects.MainCamera.get()) {
            tweens.play(platform::tweenFarClip(*camera, kClosedFarClip, kCloseSeconds));
        }
    }
    if (platform::GameObject* ui = ContinueUI.get()) {
        ui->setActive(false);
    }
    // The string must match the method name given in describe.
    invoke("StartRevival", kRevivalDelay);
}

void Continue::StartRevival() {
    if (main::MainLine* line = MainLine.get()) {
        line->DiamondCount = 0;
        line->GameRevival();
    }
}

} // namespace Tessaro::interfaces
