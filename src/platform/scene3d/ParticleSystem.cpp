/*
 * Keeps the clock and the play state of a particle effect; it moves no particles. Playing and
 * stopping switch two flags, and the per-frame update advances the time, ends emission of a
 * non-looping effect and then waits for the last particles to expire. `sinceEmissionEnded_`
 * carries that wait, and isAlive() reads it too.
 */
#include "platform/scene3d/ParticleSystem.h"

#include "platform/core/World.h"

namespace platform {

namespace {
const RegisterComponent<ParticleSystem> registration{"ParticleSystem"};
} // namespace

void ParticleBurst::describe(Describer<ParticleBurst>& d) {
    d.field("time", &ParticleBurst::time).field("count", &ParticleBurst::count);
}

void ParticleSystem::play(bool withChildren) {
    if (!withChildren) {
        playSelf();
        return;
    }
    // This system is reached through the list as well; there is no separate playSelf() call for
    // it.
    for (ParticleSystem* system : gameObject().getComponentsInChildren<ParticleSystem>(true)) {
        system->playSelf();
    }
}

void ParticleSystem::stop(bool withChildren) {
    if (!withChildren) {
        stopSelf();
        return;
    }
    for (ParticleSystem* system : gameObject().getComponentsInChildren<ParticleSystem>(true)) {
        system->stopSelf();
    }
}

void ParticleSystem::playSelf() {
    if (playing_) {
        return;
    }
    playing_ = true;
    emitting_ = true;
    time_ = 0;
    ++playCount_;
}

void ParticleSystem::stopSelf() {
    // The wait restarts only if emission was still running. If it ended 2 seconds ago with a
    // lifetime of 5, stopping now leaves 2, so the particles last 3 more seconds and not another
    // 5.
    if (emitting_ && playing_) {
        sinceEmissionEnded_ = 0;
    }
    playing_ = false;
    emitting_ = false;
}

// Starts this system alone; a child effect starts through its own onEnable().
void ParticleSystem::onEnable() {
    if (playOnAwake) {
        playSelf();
    }
}

void ParticleSystem::onUpdate() {
    const double dt = deltaTime();
    // This runs before the `playing_` test so that the wait goes on after stop(), letting
    // isAlive() turn false in time.
    if (!isEmitting()) {
        sinceEmissionEnded_ += dt;
    }
    if (!playing_) {
        return;
    }
    time_ += dt;
    if (emitting_ && !looping && time_ >= duration) {
        emitting_ = false;
        // The overshoot is carried over, so the end does not depend on frame length. With a
        // duration of 5 and a step from 4.9 to 5.1, the wait starts at about 0.1.
        sinceEmissionEnded_ = time_ - duration;
    }
    if (!emitting_ && sinceEmissionEnded_ >= startLifetime) {
        playing_ = false;
    }
}

void ParticleSystem::describe(Describer<ParticleSystem>& d) {
    d.field("duration", &ParticleSystem::duration)
        .field("looping", &ParticleSystem::looping)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startSize", &ParticleSystem::startSize)
        .field("startColor", &ParticleSystem::startColor)
        .field("emissionRate", &ParticleSystem::emissionRate)
        .field("bursts", &ParticleSystem::bursts)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("gravityModifier", &ParticleSystem::gravityModifier)
        .field("coneAngle", &ParticleSystem::coneAngle)
        .field("colorAtStart", &ParticleSystem::colorAtStart)
        .field("colorAtEnd", &ParticleSystem::colorAtEnd)
        .field("sizeAtStart", &ParticleSystem::sizeAtStart)
        .field("sizeAtEnd", &ParticleSystem::sizeAtEnd)
        .field("texture", &ParticleSystem::texture)
        .field("additive", &ParticleSystem::additive)
        .field("seed", &ParticleSystem::seed);
}

} // namespace platform
