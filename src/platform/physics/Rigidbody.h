#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"
#include "platform/math/Vec3.h"

namespace platform {

class Collider;
class PhysicsSystem;

// Per-axis switches of level data, in world axes.
struct FrozenAxes {
    bool x = false;
    bool y = false;
    bool z = false;

    static void describe(Describer<FrozenAxes>& d);
};

// Makes the first collider of its object a moving body: dynamic (moved by gravity and
// contacts, written back to the transform after every physics step) or kinematic (follows
// the transform and pushes dynamic bodies). A Rigidbody moves only with a collider on its
// object; without one the velocity reads zero and changes are dropped.
class Rigidbody : public Component {
public:
    static void describe(Describer<Rigidbody>& d);

    float mass() const { return mass_; }
    void setMass(float mass);
    bool isKinematic() const { return isKinematic_; }
    void setKinematic(bool kinematic);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool useGravity);
    FrozenAxes freezePosition() const { return freezePosition_; }
    void setFreezePosition(FrozenAxes axes);
    FrozenAxes freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(FrozenAxes axes);

    Vec3 velocity() const;
    void setVelocity(Vec3 velocity);
    // An instant change of velocity, the same for any mass.
    void changeVelocity(Vec3 change);

    void onCreate() override;
    void onDestroy() override;

private:
    friend class PhysicsSystem;
    void applyRoles();

    float mass_ = 1.0f;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    FrozenAxes freezePosition_;
    FrozenAxes freezeRotation_;
    Ref<Collider> body_; // the collider whose body this is, set by the physics system
};

} // namespace platform
