/*
 * Steps particles on the CPU: update ages and moves the live ones, drops the expired, then, while
 * playing, emits what the elapsed time calls for. It splits the step at cycle ends and hands each
 * stretch to emitDue, which turns bursts and the continuous rate into counts; spawnUpTo trims
 * these to the free room and spawn makes each particle. Every spawn draws two numbers from the one
 * generator, so spawn order shapes the result.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace platform::gfx {

namespace {

Color multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Leaves out the matrix's translation, since a direction has no position.
Vec3 transformDirection(const Mat4& m, const Vec3& d) {
    return {m.m[0] * d.x + m.m[4] * d.y + m.m[8] * d.z, m.m[1] * d.x + m.m[5] * d.y + m.m[9] * d.z,
            m.m[2] * d.x + m.m[6] * d.y + m.m[10] * d.z};
}

// Not a number emits nothing, like a negative rate; anything above the maximum is the maximum.
double clampedRate(float rate) { return rate > 0.0f ? std::min(rate, kMaxEmissionRate) : 0.0; }

Vec3 normalized(const Vec3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0.0f, 0.0f, 1.0f};
}

} // namespace

// Xorshift never leaves state 0, so seed 0 becomes 1. The seed is read from settings_, which is
// declared, and so initialised, before rng_.
ParticleSystem::ParticleSystem(ParticleEmitterSettings settings)
    : settings_(std::move(settings)), rng_(settings_.seed == 0 ? 1u : settings_.seed) {}

// Calling this while already playing changes nothing; the running cycle is not restarted.
void ParticleSystem::play() {
    if (!playing_) {
        playing_ = true;
        cycleTime_ = 0.0f;
        emissionFraction_ = 0.0;
    }
}

void ParticleSystem::stop() { playing_ = false; }

// xorshift32: the same sequence on every platform, unlike the standard distributions.
float ParticleSystem::random01() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result stays below 1.
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::spawn(const Mat4& emitterWorld) {
    constexpr float kDegrees = 3.14159265358979f / 180.0f;
    // Uniform over the spherical cap of the cone.
    const float cosMax = std::cos(std::clamp(settings_.coneAngle, 0.0f, 180.0f) * kDegrees);
    // Area on a sphere is proportional to the span of the cosine, so drawing the cosine evenly
    // avoids crowding at the axis. At 90 degrees cosMax is about 0, and a draw of 0.25 gives 0.75.
    const float cosTheta = 1.0f - random01() * (1.0f - cosMax);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = random01() * 2.0f * 3.14159265358979f;
    const Vec3 local{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
    const Vec3 direction = normalized(transformDirection(emitterWorld, local));
    Particle particle;
    particle.position = emitterWorld.transformPoint({});
    particle.velocity = {direction.x * settings_.startSpeed, direction.y * settings_.startSpeed,
                         direction.z * settings_.startSpeed};
    // The floor keeps update's age / lifetime from dividing by zero.
    particle.lifetime = std::max(settings_.startLifetime, 1e-3f);
    particle.size = settings_.startSize * settings_.sizeAtStart;
    particle.color = multiply(settings_.startColor, settings_.colorAtStart);
    particles_.push_back(particle);
}

void ParticleSystem::spawnUpTo(std::uint64_t count, const Mat4& emitterWorld, std::uint32_t limit) {
    // Live particles may already exceed the limit; the test keeps the unsigned subtraction from
    // wrapping.
    const std::size_t room = particles_.size() < limit ? limit - particles_.size() : 0;
    for (std::uint64_t i = std::min<std::uint64_t>(count, room); i > 0; --i) {
        spawn(emitterWorld);
    }
}

// Only the settings' maximum applies here, not the budget given to update.
void ParticleSystem::emit(std::uint32_t count, const Mat4& emitterWorld) {
    spawnUpTo(count, emitterWorld, settings_.maxParticles);
}

// Bursts whose time lies in [from, to), plus the continuous rate over that span. What the
// limit has no room for is dropped, not owed.
void ParticleSystem::emitDue(float from, float to, const Mat4& emitterWorld, std::uint32_t limit) {
    for (const ParticleBurst& burst : settings_.bursts) {
        const float time = std::max(burst.time, 0.0f);
        // The half-open span lets a burst on the border of two steps fire once, in the later one.
        if (time >= from && time < to) {
            spawnUpTo(burst.count, emitterWorld, limit);
        }
    }
    // At 10 a second, a step of 0.25 s is due 2.5: two spawn and 0.5 carries over, so the next
    // such step spawns three.
    const double due = emissionFraction_ + clampedRate(settings_.emissionRate) * static_cast<double>(to - from);
    const double whole = std::floor(due);
    emissionFraction_ = due - whole;
    spawnUpTo(static_cast<std::uint64_t>(std::min(whole, static_cast<double>(limit))), emitterWorld, limit);
}

void ParticleSystem::update(float dt, const Mat4& emitterWorld, std::uint32_t budget) {
    if (dt < 0.0f) {
        return;
    }
    const float gravity = settings_.gravity * 9.81f;
    // Existing particles move before emission, so new ones start at age 0 and expired ones have
    // already freed their room.
    for (Particle& particle : particles_) {
        particle.age += dt;
        particle.velocity.y -= gravity * dt;
        particle.position = {particle.position.x + particle.velocity.x * dt, particle.position.y + particle.velocity.y * dt,
                             particle.position.z + particle.velocity.z * dt};
        const float t = std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f);
        particle.size = settings_.startSize * (settings_.sizeAtStart + (settings_.sizeAtEnd - settings_.sizeAtStart) * t);
        particle.color = multiply(settings_.startColor, lerp(settings_.colorAtStart, settings_.colorAtEnd, t));
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!playing_) {
        return;
    }
    // A lowered limit only holds back new particles; those already out live on.
    const std::uint32_t limit = std::min(settings_.maxParticles, budget);
    const float duration = std::max(settings_.duration, 1e-3f);
    float remaining = dt;
    // Walk cycle by cycle so a long step still fires every burst it passes.
    while (playing_) {
        // With duration 5 and cycleTime_ 4, a step of 3 emits over [4, 5), then over [0, 2) of the
        // next cycle.
        const float step = std::min(remaining, duration - cycleTime_);
        emitDue(cycleTime_, cycleTime_ + step, emitterWorld, limit);
        cycleTime_ += step;
        remaining -= step;
        if (cycleTime_ < duration) {
            break;
        }
        if (!settings_.looping) {
            playing_ = false;
            break;
        }
        cycleTime_ = 0.0f;
        if (remaining <= 0.0f) {
            break;
        }
    }
}

} // namespace platform::gfx
