/*
 * Turns the crown, handles its collection and later its use for a revival. EnterTrigger takes the
 * snapshot, claims a slot, hides the model and either lights the icon's overlay at once or, at
 * higher quality, sends an effect flying to it. onUpdate keeps DistanceToTarget and MoveSpeed
 * current, and flyStep, run once a frame by EfectShoot, steers by them until arrival lights the
 * overlay. spendOnFirstRevival fades the overlay out again.
 */
#include "Collections/Crown.h"

#include <algorithm>
#include <array>
#include <string>

#include "Collections/CrownIcon.h"
#include "main/MainLine.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/QualitySettings.h"
#include "platform/scene3d/RenderTweens.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::Collections {

namespace {

const platform::RegisterComponent<Crown> registration{"Crown"};

constexpr float kTurnPerSecond = 45;
constexpr float kFlightSpeedPerUnit = 1.28f;
constexpr float kArrivalDistance = 0.1f;
constexpr float kIconFadeSeconds = 1.0f;
constexpr double kArrivedEffectLifetime = 10.0;
constexpr double kIconOutDelay = 0.5;
constexpr float kIconOutRise = 8.5f;
constexpr float kIconOutRiseSeconds = 2.85f;
constexpr double kIconOutEffectLifetime = 5.0;

} // namespace

void Crown::describe(platform::Describer<Crown>& d) {
    d.field("CrownIcon", &Crown::CrownIcon);
    describeRevivalFields(d);
    d.field("ShootAngle", &Crown::ShootAngle).field("CrownEffect", &Crown::CrownEffect);
}

void Crown::onStart() {
    RevivalTarget::onStart();
    // Alpha 0 hides the overlay until fadeOverlay raises it.
    if (const platform::MaterialRef overlay = overlayMaterial()) {
        overlay->setColor(platform::Color{1, 1, 1, 0});
    }
}

// The overlay is the icon's first child. Returns null when the icon, that child or its renderer is
// absent, so callers test the result. The type is written Collections::CrownIcon because the
// member CrownIcon hides it inside the class.
platform::MaterialRef Crown::overlayMaterial() const {
    const Collections::CrownIcon* icon = CrownIcon.get();
    platform::GameObject* overlay = icon != nullptr ? icon->transform().child(0) : nullptr;
    auto* renderer = overlay != nullptr ? overlay->getComponent<platform::MeshRenderer>() : nullptr;
    return renderer != nullptr ? renderer->material() : nullptr;
}

void Crown::fadeOverlay(float alpha) {
    if (const platform::MaterialRef overlay = overlayMaterial()) {
        world().system<platform::TweenSystem>().play(
            platform::tweenMaterialAlpha(overlay, alpha, kIconFadeSeconds));
    }
}

void Crown::onUpdate() {
    platform::Transform& pose = transform();
    pose.setLocalRotation(pose.localRotation() *
                          platform::Quat::angleAxis(kTurnPerSecond * deltaTime(), platform::Vec3::up()));
    if (const Collections::CrownIcon* icon = CrownIcon.get()) {
        DistanceToTarget = platform::distance(pose.position(), icon->transform().position());
        // The speed grows with the distance between crown and icon, so a straight flight takes
        // about 1 / 1.28 = 0.78 s at any range: 10 units give 12.8 units a second. The distance is
        // measured from the crown, not from the flying effect.
        MoveSpeed = DistanceToTarget * kFlightSpeedPerUnit;
    }
}

void Crown::EnterTrigger() {
    main::MainLine* line = MainLine.get();
    if (line == nullptr) {
        return;
    }
    // Unlike a checkpoint, a crown takes no notice of the line's later passes.
    if (!Recorded) {
        line->gameEvents.OnPickGem.invoke();
        line->LasetCheckPointIsCrown = true;
        takeSnapshot();
    }
    if (Get) {
        return;
    }
    takeSlot(*line);
    if (platform::GameObject* model = transform().child(0)) {
        if (auto* renderer = model->getComponent<platform::MeshRenderer>()) {
            renderer->setEnabled(false);
        }
    }
    // Raised before logging, so the first crown of a line with a count of 0 is logged as Crown1.
    ++line->CrownCount;
    logReached("Crown" + std::to_string(line->CrownCount), *line);
    if (platform::QualitySettings::level() > 1) {
        EffectObject =
            platform::instantiate(world(), CrownEffect, transform().position(), platform::Quat::identity());
        // Set before the routine starts, because its loop runs just while this is true.
        ParticleRunning = true;
        startRoutine(EfectShoot());
    } else {
        // At levels 0 and 1 nothing flies, so the overlay fades in directly.
        ParticleRunning = false;
        fadeOverlay(1);
    }
    Get = true;
}

void Crown::takeSlot(main::MainLine& line) {
    if (!line.Crown1) {
        line.Crown1 = &gameObject();
    } else if (!line.Crown2) {
        line.Crown2 = &gameObject();
    } else {
        // The last slot is not tested, so a further crown replaces the one held here.
        line.Crown3 = &gameObject();
    }
}

platform::Routine Crown::EfectShoot() {
    if (platform::QualitySettings::level() <= 1) {
        co_return;
    }
    while (ParticleRunning) {
        // Both references are resolved again after each wait, since either object may have gone in
        // the meantime.
        platform::GameObject* effect = EffectObject.get();
        const Collections::CrownIcon* icon = CrownIcon.get();
        if (effect == nullptr || icon == nullptr) {
            // Nothing left to fly, or nowhere to go: the icon lights at once.
            ParticleRunning = false;
            fadeOverlay(1);
            break;
        }
        if (!flyStep(*effect, icon->transform().position())) {
            break;
        }
        co_await platform::WaitFrame{};
    }
}

// Moves the effect one frame toward the icon; returns false once it has arrived and the overlay is
// being lit.
bool Crown::flyStep(platform::GameObject& effect, platform::Vec3 icon) {
    platform::Transform& pose = effect.transform();
    const platform::Vec3 toIcon = icon - pose.position();
    const float distance = toIcon.length();
    pose.setRotation(platform::Quat::lookRotation(toIcon, platform::Vec3::up()));
    // Up to ShootAngle above the straight line at the start, flattening toward the icon.
    const float share = DistanceToTarget > 0 ? std::min(distance / DistanceToTarget, 1.0f) : 0.0f;
    const float lift = std::clamp(ShootAngle * share, -ShootAngle, ShootAngle);
    pose.setRotation(pose.rotation() * platform::Quat::angleAxis(-lift, platform::Vec3::right()));
    // The step is capped at the remaining distance to prevent overshooting: at 12.8 units a second
    // a 0.05 s frame would cover 0.64, but with 0.3 left it moves 0.3.
    pose.setPosition(pose.position() + pose.forward() * std::min(MoveSpeed * deltaTime(), distance));
    // distance was measured before this move, so an effect that has just reached the icon is
    // recognised on the next frame.
    if (distance > kArrivalDistance) {
        return true;
    }
    ParticleRunning = false;
    fadeOverlay(1);
    // The effect stays in the world for another 10 s after arriving.
    world().destroy(effect, kArrivedEffectLifetime);
    return false;
}

void Crown::spendOnFirstRevival() {
    startRoutine(OutIconObjectRunning());
    RevivalTarget::spendOnFirstRevival();
}

platform::Routine Crown::OutIconObjectRunning() {
    co_await platform::WaitSeconds{kIconOutDelay};
    // The fade-out happens at any quality level; the rising effect below needs level 2 or more,
    // the same threshold as the flight in EnterTrigger.
    fadeOverlay(0);
    const Collections::CrownIcon* icon = CrownIcon.get();
    if (platform::QualitySettings::level() < 2 || icon == nullptr) {
        co_return;
    }
    const platform::Vec3 at = icon->transform().position();
    if (platform::GameObject* effect =
            platform::instantiate(world(), CrownEffect, at, icon->transform().rotation())) {
        // The rise takes 2.85 s and the effect is destroyed after 5 s, so the movement finishes
        // while it still exists.
        world().system<platform::TweenSystem>().play(
            platform::tweenPosition(effect, at + platform::Vec3{0, kIconOutRise, 0}, kIconOutRiseSeconds));
        world().destroy(*effect, kIconOutEffectLifetime);
    }
    co_await platform::WaitSeconds{kIconOutEffectLifetime};
    co_await platform::WaitFrame{};
}

} // namespace Tessaro::Collections
