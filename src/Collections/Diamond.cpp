/*
 * Spins a gem and lets the line collect it. A pickup raises the line's count, tells its listeners,
 * then switches off what makes the gem visible and touchable. The object stays alive because
 * RevivalTarget keeps references to the gems and calls setCollectable(true) on them at a revival.
 */
#include "Collections/Diamond.h"

#include "main/MainLine.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/QualitySettings.h"

namespace Tessaro::Collections {

namespace {

const platform::RegisterComponent<Diamond> registration{"Diamond"};

constexpr float kTurnPerSecond = 45;
constexpr double kEffectLifetime = 10.0;

} // namespace

void Diamond::describe(platform::Describer<Diamond>& d) {
    d.field("GetEffect", &Diamond::GetEffect);
}

void Diamond::onUpdate() {
    platform::Transform& pose = transform();
    // Scaled by the frame time, so the speed doesn't depend on the frame rate: at 45 degrees a
    // second a full turn takes 8 seconds.
    pose.setLocalRotation(pose.localRotation() *
                          platform::Quat::angleAxis(kTurnPerSecond * deltaTime(), platform::Vec3::up()));
}

void Diamond::onTriggerEnter(const platform::Contact& other) {
    main::MainLine* line =
        other.gameObject != nullptr ? other.gameObject->getComponent<main::MainLine>() : nullptr;
    if (line == nullptr) {
        return;
    }
    ++line->DiamondCount;
    // Invoked after the count is raised, so a listener that reads DiamondCount sees this gem
    // included.
    line->gameEvents.OnPickGem.invoke();
    setCollectable(false);
    // The effect is decoration, left out at quality level 0. The copy is a separate object with
    // its own 10 second lifetime.
    if (platform::QualitySettings::level() > 0) {
        if (platform::GameObject* effect = platform::instantiate(world(), GetEffect, transform().position(),
                                                                 platform::Quat::euler(-90, 0, 0))) {
            world().destroy(*effect, kEffectLifetime);
        }
    }
}

void Diamond::setCollectable(bool collectable) {
    if (auto* renderer = getComponent<platform::MeshRenderer>()) {
        renderer->setEnabled(collectable);
    }
    if (auto* collider = getComponent<platform::SphereCollider>()) {
        collider->setEnabled(collectable);
    }
}

} // namespace Tessaro::Collections
