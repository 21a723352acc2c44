#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/math/Color.h"
#include "platform/scene3d/Texture.h"

namespace platform {

struct ParticleBurst {
    float time = 0.0f;  // seconds into each emission cycle
    int count = 10;

    static void describe(Describer<ParticleBurst>& d);
};

// A particle effect's settings and playing state. The renderer simulates the particles from
// these settings (deterministically, by `seed`); this model only keeps time, so game code
// and headless runs see the same isPlaying/isEmitting. Particles leave the object's world
// position inside a cone of half angle `coneAngle` around its local +z.
//
// States: stopped → play() → playing and emitting → stop(), or the end of a non-looping
// cycle → not emitting; particles already out live `startLifetime` longer (isAlive()).
// A non-looping effect stops playing once its last particles have died.
class ParticleSystem : public Component {
public:
    float duration = 5.0f;  // one emission cycle, seconds
    bool looping = true;
    bool playOnAwake = true;  // plays each time the object becomes active
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    Color startColor = Color::white();
    float emissionRate = 10.0f;  // particles per second, continuous
    std::vector<ParticleBurst> bursts;
    int maxParticles = 1000;
    float gravityModifier = 0.0f;  // multiples of 9.81 downwards
    float coneAngle = 25.0f;
    // Over each particle's life colour and size run from the start to the end factor.
    Color colorAtStart = Color::white();
    Color colorAtEnd = Color::white();
    float sizeAtStart = 1.0f;
    float sizeAtEnd = 1.0f;
    Asset<Texture> texture;
    bool additive = false;
    int seed = 1;

    // WITH_CHILDREN also plays every particle effect below this object, inactive ones too,
    // so they are playing when they show. Playing effects keep their time.
    void play(bool withChildren = true);
    // Stops emitting now; particles already out live out their lifetime.
    void stop(bool withChildren = true);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    bool isAlive() const { return playing_ || sinceEmissionEnded_ < startLifetime; }
    // Seconds since play().
    double time() const { return time_; }
    // Rises at every play() from stopped, so a simulation knows to start afresh.
    std::uint32_t playCount() const { return playCount_; }

    void onEnable() override;
    void onUpdate() override;

    static void describe(Describer<ParticleSystem>& d);

private:
    void playSelf();
    void stopSelf();

    bool playing_ = false;
    bool emitting_ = false;
    double time_ = 0;
    double sinceEmissionEnded_ = 1e30;
    std::uint32_t playCount_ = 0;
};

} // namespace platform
