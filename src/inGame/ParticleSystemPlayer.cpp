/*
 * Stops the listed particle effects at start and plays them when a running line enters; empty list
 * entries are skipped in both passes.
 */
#include "inGame/ParticleSystemPlayer.h"

#include "inGame/LineEntry.h"
#include "platform/core/Registration.h"

namespace Tessaro::inGame {

namespace {

const platform::RegisterComponent<ParticleSystemPlayer> registration{"ParticleSystemPlayer"};

} // namespace

void ParticleSystemPlayer::describe(platform::Describer<ParticleSystemPlayer>& d) {
    d.field("ParticleSystems", &ParticleSystemPlayer::ParticleSystems);
}

void ParticleSystemPlayer::onStart() {
    for (const auto& ref : ParticleSystems) {
        if (platform::ParticleSystem* effect = ref.get()) {
            effect->stop(true);
        }
    }
}

void ParticleSystemPlayer::onTriggerEnter(const platform::Contact& other) {
    // A stopped line is ignored. Nothing records that the effects have played, so each later entry
    // by a running line calls play again.
    if (runningLine(other) == nullptr) {
        return;
    }
    for (const auto& ref : ParticleSystems) {
        if (platform::ParticleSystem* effect = ref.get()) {
            effect->play(true);
        }
    }
}

} // namespace Tessaro::inGame
