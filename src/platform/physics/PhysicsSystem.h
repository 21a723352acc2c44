#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/WorldSystem.h"
#include "platform/math/Vec3.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

class Collider;
class Component;
class GameObject;
class Rigidbody;
class World;

struct RaycastHit {
    Collider* collider = nullptr; // valid until the end of the frame
    GameObject* gameObject = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0.0f;
};

// The physics of one World: owns the simulation, steps it at the World's fixed rate, mirrors
// the transforms of moved objects into it before each step (not the turns of objects that a
// turn leaves unchanged to the physics, such as spinning gems), writes dynamic bodies back
// after it, and delivers trigger and collision reports to both objects. Made by the first
// `world.system<PhysicsSystem>()`, usually by the first collider.
class PhysicsSystem : public WorldSystem {
public:
    static constexpr double kDefaultRate = 120.0;

    explicit PhysicsSystem(World& world);
    int order() const override { return 0; }
    void fixedStep(double stepSeconds) override;

    Vec3 gravity() const;
    void setGravity(Vec3 gravity);
    bool raysHitTriggers() const;
    void setRaysHitTriggers(bool hit);
    // Steps per second; a non-finite or non-positive rate is logged and the default is used.
    void setRate(double stepsPerSecond);
    double rate() const;

    // The closest collider along the ray, seeing every transform as it stands now. Colliders
    // the ray starts inside are not hit. Absent on a miss or a bad ray.
    std::optional<RaycastHit> rayTest(Vec3 origin, Vec3 direction, float length);

private:
    friend class Collider;
    friend class Rigidbody;

    void attach(Collider& collider);
    void detach(Collider& collider);
    void setColliderEnabled(Collider& collider, bool enabled);
    void reshape(Collider& collider);
    // Gives every collider of OBJECT its kind from the object's Rigidbody, skipping LEAVING
    // (a component in the middle of being destroyed).
    void assignRoles(GameObject& object, const Component* leaving = nullptr);
    // Asks OBJECT's transform to report its moves while it has bodies; its turns alone only
    // when one of them can tell (see turnMoves).
    void listenForMoves(GameObject& object);
    bool turnMoves(const Collider& collider) const;
    void track(Rigidbody& rigidbody);
    Vec3 velocityOf(const Rigidbody& rigidbody) const;
    void setVelocityOf(const Rigidbody& rigidbody, Vec3 velocity);
    void changeVelocityOf(const Rigidbody& rigidbody, Vec3 change);

    void sync(Collider& collider);
    void syncObject(GameObject& object);
    void syncMovedObjects();
    void writeBackDynamicBodies();
    void deliverReports();
    Collider* colliderOf(std::uint64_t key) const;

    World& world_;
    PhysicsWorld physics_;
    std::vector<Ref<Rigidbody>> rigidbodies_; // in creation order, so write-back is deterministic
};

} // namespace platform
