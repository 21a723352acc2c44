/*
 * Swaps a token for a diamond when touched, and swaps them back at a revival. The two states
 * differ in scale and in which of the two sphere colliders is on. A touch animates the change and
 * binds the token to the last reached target through GetLastTarget(), which is what later makes
 * the revival call RecoveryEnterValue().
 */
#include "Collections/FuCollection.h"

#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/physics/SphereCollider.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::Collections {

namespace {

const platform::RegisterComponent<FuCollection> registration{"FuCollection"};

constexpr float kSwapSeconds = 0.5f;
constexpr float kDiamondScale = 0.333333f;
constexpr float kTokenScale = 3;

void enableSphere(platform::GameObject* object, bool enabled) {
    if (auto* collider = object != nullptr ? object->getComponent<platform::SphereCollider>() : nullptr) {
        collider->setEnabled(enabled);
    }
}

} // namespace

void FuCollection::describe(platform::Describer<FuCollection>& d) {
    d.field("TargetIcon", &FuCollection::TargetIcon)
        .field("TargetDiamond", &FuCollection::TargetDiamond)
        .field("TriggeParticle", &FuCollection::TriggeParticle);
    describeBinding(d);
}

void FuCollection::setColliders(bool tokenOn) {
    enableSphere(TargetDiamond.get(), !tokenOn);
    enableSphere(&gameObject(), tokenOn);
}

void FuCollection::start() {
    // Runs from RevivalAware::onStart, after bindings given by level data are registered. The
    // diamond starts at scale zero whatever scale it was placed with.
    setColliders(true);
    if (platform::GameObject* diamond = TargetDiamond.get()) {
        diamond->transform().setLocalScale(platform::Vec3::zero());
    }
}

void FuCollection::onTriggerEnter(const platform::Contact& /*other*/) {
    if (platform::ParticleSystem* particles = TriggeParticle.get()) {
        particles->play();
    }
    // The colliders switch at once, while the scales take half a second, so the diamond can be
    // touched while it is still growing.
    setColliders(false);
    auto& tweens = world().system<platform::TweenSystem>();
    tweens.play(platform::tweenLocalScale(&gameObject(), platform::Vec3::zero(), kSwapSeconds)
                    .withEase(platform::Ease::OutSine));
    if (platform::GameObject* diamond = TargetDiamond.get()) {
        tweens.play(platform::tweenLocalScale(diamond, platform::Vec3::one() * kDiamondScale, kSwapSeconds)
                        .withEase(platform::Ease::OutBack));
    }
    // Without this call a revival at the latest target would leave the token shrunk away.
    GetLastTarget();
}

void FuCollection::RecoveryEnterValue() {
    setColliders(true);
    if (platform::GameObject* diamond = TargetDiamond.get()) {
        diamond->transform().setLocalScale(platform::Vec3::zero());
    }
    // The scale is a fixed 3 on each axis, not a remembered one, so kTokenScale has to agree with
    // the scale the token is placed at.
    transform().setLocalScale(platform::Vec3::one() * kTokenScale);
}

} // namespace Tessaro::Collections
