#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/scene3d/ParticleSystem.h"

namespace Tessaro::inGame {

// Holds a list of particle effects (with the effects below them) back until the running
// line enters its volume, then plays them. Not undone by a revival.
class ParticleSystemPlayer : public platform::Component {
public:
    std::vector<platform::Ref<platform::ParticleSystem>> ParticleSystems;

    // At the start step rather than at creation: an effect that plays on awake and comes
    // later in the scene file than this player would otherwise start playing after it.
    void onStart() override;
    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<ParticleSystemPlayer>& d);
};

} // namespace Tessaro::inGame
