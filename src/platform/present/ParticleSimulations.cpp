/*
 * Keeps a particle simulation beside each enabled component and brings it in line once per step. A
 * step stamps every simulation it visits, copies the component's settings, restarts or stops the
 * simulation to follow the play state, advances it, and finally erases those without the new
 * stamp.
 */
#include "platform/present/ParticleSimulations.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/present/Conversions.h"
#include "platform/present/RenderResources.h"

namespace platform::present {

namespace {

// Generation in the upper 32 bits, index in the lower: generation 2 with index 5 gives
// 0x200000005.
std::uint64_t keyOf(Handle handle) { return (static_cast<std::uint64_t>(handle.generation) << 32) | handle.index; }

// Clamps before the cast, since -3 cast directly would become 4294967293 particles.
std::uint32_t nonNegative(int value) { return static_cast<std::uint32_t>(std::max(value, 0)); }

} // namespace

gfx::ParticleEmitterSettings ParticleSimulations::settingsOf(const ParticleSystem& component,
                                                             RenderResources& resources) {
    gfx::ParticleEmitterSettings settings;
    settings.duration = component.duration;
    settings.looping = component.looping;
    settings.startLifetime = component.startLifetime;
    settings.startSpeed = component.startSpeed;
    settings.startSize = component.startSize;
    settings.startColor = component.startColor;
    settings.emissionRate = component.emissionRate;
    settings.bursts.reserve(component.bursts.size());
    for (const ParticleBurst& burst : component.bursts) {
        settings.bursts.push_back({burst.time, nonNegative(burst.count)});
    }
    settings.maxParticles = nonNegative(component.maxParticles);
    settings.gravity = component.gravityModifier;
    settings.coneAngle = component.coneAngle;
    settings.colorAtStart = component.colorAtStart;
    settings.colorAtEnd = component.colorAtEnd;
    settings.sizeAtStart = component.sizeAtStart;
    settings.sizeAtEnd = component.sizeAtEnd;
    settings.texture = resources.texture(component.texture.resource);
    settings.additive = component.additive;
    settings.seed = static_cast<std::uint32_t>(component.seed);
    return settings;
}

void ParticleSimulations::step(const World& world, float dt, std::uint32_t budget, RenderResources& resources,
                               std::vector<const gfx::ParticleSystem*>& out) {
    ++steps_;
    for (ParticleSystem* component : world.findComponents<ParticleSystem>()) {
        if (!component->enabled()) {
            continue;
        }
        // A new entry has no play count, which differs from any number, so its first step goes
        // through the restart below.
        Simulation& simulation = simulations_[keyOf(component->handle())];
        simulation.seenInStep = steps_;
        gfx::ParticleEmitterSettings settings = settingsOf(*component, resources);
        // Comparing counts rather than the playing flag catches a play() on an effect that was
        // already playing. Several plays between two steps make one restart.
        if (simulation.playCount != component->playCount()) {
            simulation.playCount = component->playCount();
            simulation.particles = gfx::ParticleSystem(std::move(settings));
            if (component->isPlaying()) {
                simulation.particles.play();
            }
        } else {
            // Same run: the settings are replaced but the live particles stay, so edits to the
            // component apply without a restart.
            simulation.particles.settings() = std::move(settings);
        }
        // Comes before update(), so the stop already holds for this step.
        if (!component->isEmitting() && simulation.particles.isPlaying()) {
            simulation.particles.stop();
        }
        simulation.particles.update(dt, worldMatrix(component->transform()), budget);
        if (!simulation.particles.particles().empty()) {
            // The map keeps its elements in place when others are added or erased, so these
            // pointers survive the rest of the step. The list is only appended to; the caller
            // empties it.
            out.push_back(&simulation.particles);
        }
    }
    // Drops components that were disabled, destroyed or not found in this step. One that is
    // enabled again later gets a new entry and starts afresh.
    std::erase_if(simulations_, [this](const auto& entry) { return entry.second.seenInStep != steps_; });
}

} // namespace platform::present
