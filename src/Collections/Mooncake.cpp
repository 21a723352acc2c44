/*
 * Counts a mooncake once and remembers it by ID in the preference store. The stored mark keeps it
 * hidden in later scenes, while the got flag guards the rest of the current one. The count written
 * here is the one MooncakeIcon reads.
 */
#include "Collections/Mooncake.h"

#include <string>

#include "main/PlayerRecords.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/physics/SphereCollider.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/Instantiate.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::Collections {

namespace {

const platform::RegisterComponent<Mooncake> registration{"Mooncake"};

constexpr float kShrinkSeconds = 0.5f;
constexpr double kEffectLifetime = 10.0;

// ID 3 gives the prefix followed by "3". Two mooncakes with the same ID share one key, so finding
// one would hide both in later scenes.
std::string gotKey(int id) {
    return std::string(main::PreferenceKeys::MooncakeGotPrefix) + std::to_string(id);
}

} // namespace

void Mooncake::describe(platform::Describer<Mooncake>& d) {
    d.field("ID", &Mooncake::ID).field("effect", &Mooncake::effect).field("got", &Mooncake::got);
}

void Mooncake::onStart() {
    if (platform::Preferences::store().getInt(gotKey(ID)) == 1) {
        gameObject().setActive(false);
    }
}

void Mooncake::onTriggerEnter(const platform::Contact& /*other*/) {
    if (got) {
        return;
    }
    // Set before anything else, so a second contact during the shrinking can't count the mooncake
    // twice.
    got = true;
    if (auto* collider = getComponent<platform::SphereCollider>()) {
        collider->setEnabled(false);
    }
    world().system<platform::TweenSystem>().play(
        platform::tweenLocalScale(&gameObject(), platform::Vec3::zero(), kShrinkSeconds));
    if (platform::GameObject* copy = platform::instantiate(world(), effect, transform().position(),
                                                           platform::Quat::euler(-90, 0, 0))) {
        world().destroy(*copy, kEffectLifetime);
    }
    platform::PreferenceStore& store = platform::Preferences::store();
    // The total and the mark are written together: the total alone would let the same mooncake be
    // counted again in a later scene, and the mark alone would hide it uncounted.
    store.setInt(main::PreferenceKeys::MooncakeCount, store.getInt(main::PreferenceKeys::MooncakeCount) + 1);
    store.setInt(gotKey(ID), 1);
}

} // namespace Tessaro::Collections
