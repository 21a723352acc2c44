#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/render/RenderTypes.h"

namespace platform::gfx {

// The most particles a second an emitter makes, whatever its settings ask: far beyond what
// the largest particle budget (4000 live) can take in at any frame rate we draw at.
inline constexpr float kMaxEmissionRate = 1'000'000.0f;

struct ParticleBurst {
    float time = 0.0f;  // seconds into each emission cycle
    std::uint32_t count = 10;
};

// What an emitter makes. Particles start at the emitter and fly inside a cone around its
// local +z (half angle `coneAngle`; 180 is a full sphere), in world space: moving the
// emitter later does not drag the particles already out.
struct ParticleEmitterSettings {
    float duration = 5.0f;  // one emission cycle, seconds
    bool looping = true;
    float startLifetime = 1.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    Color startColor;
    float emissionRate = 10.0f;  // particles per second, continuous, up to kMaxEmissionRate
    std::vector<ParticleBurst> bursts;
    std::uint32_t maxParticles = 1000;
    float gravity = 0.0f;  // multiples of 9.81 downwards
    float coneAngle = 25.0f;
    // Over each particle's life, colour and size run linearly from the start to the end
    // factor; both multiply the start values.
    Color colorAtStart;
    Color colorAtEnd{1.0f, 1.0f, 1.0f, 0.0f};
    float sizeAtStart = 1.0f;
    float sizeAtEnd = 1.0f;
    TextureId texture = kNoTexture;
    bool additive = false;
    std::uint32_t seed = 1;  // same seed, same steps: same particles
};

struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
    Color color;
};

// A CPU particle system: the caller owns it, steps it once per frame and hands it to the
// renderer in RenderFrame::particles. Deterministic for a given seed and step sequence.
class ParticleSystem {
public:
    explicit ParticleSystem(ParticleEmitterSettings settings = {});

    void play();
    // Stops emitting; particles already out live their lives.
    void stop();
    // Makes `count` particles now, whether playing or not.
    void emit(std::uint32_t count, const Mat4& emitterWorld);
    // Advances by `dt` seconds with the emitter at `emitterWorld`. `budget` caps the live
    // particles on top of the settings' maximum (the quality level's particle budget).
    void update(float dt, const Mat4& emitterWorld, std::uint32_t budget = UINT32_MAX);

    bool isPlaying() const { return playing_; }
    bool isAlive() const { return playing_ || !particles_.empty(); }
    std::span<const Particle> particles() const { return particles_; }
    const ParticleEmitterSettings& settings() const { return settings_; }
    ParticleEmitterSettings& settings() { return settings_; }

private:
    void spawn(const Mat4& emitterWorld);
    // Makes COUNT particles, or as many as keep the live ones within LIMIT.
    void spawnUpTo(std::uint64_t count, const Mat4& emitterWorld, std::uint32_t limit);
    void emitDue(float from, float to, const Mat4& emitterWorld, std::uint32_t limit);
    float random01();

    ParticleEmitterSettings settings_;
    std::vector<Particle> particles_;
    bool playing_ = false;
    float cycleTime_ = 0.0f;
    // The part of a particle the continuous rate has owed since the last whole one, in [0, 1).
    double emissionFraction_ = 0.0;
    std::uint32_t rng_;
};

} // namespace platform::gfx
