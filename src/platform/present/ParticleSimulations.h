#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/render/ParticleSystem.h"
#include "platform/scene3d/ParticleSystem.h"

namespace platform {
class World;
}

namespace platform::present {

class RenderResources;

// One CPU particle simulation per ParticleSystem component on an active object, stepped
// once a frame from the component's settings and play state. The component keeps time
// (so headless game code sees the same states); these make the particles. A fresh play()
// starts the simulation afresh; stop() stops emission and lets the particles die out.
// An effect whose object goes inactive loses its particles.
class ParticleSimulations {
public:
    // Steps every simulation by DT seconds, each capped at BUDGET live particles, and
    // lists those with particles to draw in OUT (valid until the next step).
    void step(const World& world, float dt, std::uint32_t budget, RenderResources& resources,
              std::vector<const gfx::ParticleSystem*>& out);
    void clear() { simulations_.clear(); }

private:
    struct Simulation {
        gfx::ParticleSystem particles;
        std::optional<std::uint32_t> playCount;  // the component's, when this run began
        std::uint64_t seenInStep = 0;
    };

    static gfx::ParticleEmitterSettings settingsOf(const ParticleSystem& component, RenderResources& resources);

    // Keyed by the component's handle: a destroyed component's slot comes back with a new
    // generation, so a new effect never inherits old particles.
    std::unordered_map<std::uint64_t, Simulation> simulations_;
    std::uint64_t steps_ = 0;
};

} // namespace platform::present
