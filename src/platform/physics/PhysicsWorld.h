#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

namespace platform {

// One physics simulation: bodies, gravity, fixed steps, contact reports and ray tests.
// The world owns its bodies; callers hold BodyIds, which read as absent once the body is
// removed. Calls on an absent body do nothing and getters answer a neutral value. Bad input
// (non-finite poses, sizes or masses) is logged and replaced by a safe value, never fed on.
//
// Deterministic: the same calls in the same order give the same poses, velocities and reports
// bit for bit; reports are ordered by body slot, not by address.
class PhysicsWorld {
public:
    struct Settings {
        PhysicsVector gravity{0.0f, -9.81f, 0.0f};
        bool raysHitTriggers = true;
    };

    PhysicsWorld();
    explicit PhysicsWorld(const Settings& settings);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    BodyId addBody(const BodyDesc& desc);
    // Drops the body and its pairs without reports; the id reads as absent afterwards.
    void removeBody(BodyId body);
    bool contains(BodyId body) const;
    std::size_t bodyCount() const;

    // Changing the kind or the trigger flag re-pairs the body: its current contacts are
    // judged anew in the next step (a dynamic body turned kinematic ends its collisions).
    void setKind(BodyId body, BodyKind kind);
    void setTrigger(BodyId body, bool trigger);
    // A disabled body leaves the simulation: its solid contacts report their end in the next
    // step and its trigger overlaps are forgotten, so enabling it again can report a new entry.
    void setEnabled(BodyId body, bool enabled);
    void setShape(BodyId body, const BodyShape& shape);
    void setMass(BodyId body, float mass);
    void setUseGravity(BodyId body, bool useGravity);
    void setLocks(BodyId body, const AxisLocks& locks);

    // Moves the body at once (broad phase and ray tests included). A dynamic body keeps its
    // velocity; a kinematic one takes the velocity of its displacement in the next step, so it
    // pushes dynamic bodies. A sphere turned about its centre keeps its box, so the broad phase
    // is not touched. Returns false, leaving the body where it was, on a non-finite pose.
    bool setPose(BodyId body, const BodyPose& pose);
    std::optional<BodyPose> pose(BodyId body) const;
    // Static for an absent body.
    BodyKind kind(BodyId body) const;

    PhysicsVector velocity(BodyId body) const;
    // Dynamic bodies only; frozen position axes keep a speed of zero.
    void setVelocity(BodyId body, const PhysicsVector& velocity);
    // An instant change of velocity that does not depend on the mass.
    void changeVelocity(BodyId body, const PhysicsVector& change);

    void setGravity(const PhysicsVector& gravity);
    PhysicsVector gravity() const;
    void setRaysHitTriggers(bool hit);
    bool raysHitTriggers() const;

    // Advances by one step of `seconds` and replaces the reports with those of this step
    // (ends first, then begins and trigger entries). A non-finite or non-positive step does
    // nothing.
    void step(float seconds);
    const std::vector<ContactReport>& reports() const;

    // The closest body hit by the ray from `origin` along `direction` within `length`. Bodies
    // the ray starts inside are not hit. Absent on a miss or on a zero or non-finite ray.
    std::optional<RayHit> rayTest(const PhysicsVector& origin, const PhysicsVector& direction, float length) const;

    // How many times a body's box was given to the broad phase, by moves and steps alike: what
    // tests and benchmarks count to see that a move left the broad phase alone.
    std::uint64_t broadphaseUpdates() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
