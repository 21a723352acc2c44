#pragma once

namespace platform {

class World;

// An engine system that the frame loop drives: physics, tweens, animators, audio, rendering.
// A system is made the first time something asks the World for it and lives as long as it.
// Within a phase, systems run in ascending order().
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual int order() const { return 0; }
    // Once per fixed physics step; trigger and collision reports are delivered from here.
    virtual void fixedStep(double /*stepSeconds*/) {}
    // After timed routines and delayed calls: tweens, animators, audio.
    virtual void animate(double /*deltaSeconds*/) {}
    // After late frame ticks.
    virtual void render() {}
    // Before the objects of the outgoing scene are destroyed by a scene change.
    virtual void sceneUnloading() {}
};

} // namespace platform
