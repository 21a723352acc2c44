/*
 * Keeps the settings of a moving body and hands them to the PhysicsSystem of its world; nothing is
 * simulated here. A setter stores its value and then calls applyRoles, which passes only the game
 * object, so the field must be written first. Velocity has no field: reads and changes go straight
 * to the system. onCreate registers the component and assigns the roles of its object, and
 * onDestroy takes it out of them again.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/FieldCodec.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"

namespace platform {
namespace {
const RegisterComponent<Rigidbody> registration{"Rigidbody", Multiplicity::OnePerObject};
} // namespace

void FrozenAxes::describe(Describer<FrozenAxes>& d) {
    d.field("x", &FrozenAxes::x).field("y", &FrozenAxes::y).field("z", &FrozenAxes::z);
}

void Rigidbody::describe(Describer<Rigidbody>& d) {
    d.field("mass", &Rigidbody::mass_)
        .field("isKinematic", &Rigidbody::isKinematic_)
        .field("useGravity", &Rigidbody::useGravity_)
        .field("freezePosition", &Rigidbody::freezePosition_)
        .field("freezeRotation", &Rigidbody::freezeRotation_);
}

// The mass is stored as given, so mass() returns exactly what was set.
void Rigidbody::setMass(float mass) {
    mass_ = mass;
    applyRoles();
}

void Rigidbody::setKinematic(bool kinematic) {
    isKinematic_ = kinematic;
    applyRoles();
}

void Rigidbody::setUseGravity(bool useGravity) {
    useGravity_ = useGravity;
    applyRoles();
}

void Rigidbody::setFreezePosition(FrozenAxes axes) {
    freezePosition_ = axes;
    applyRoles();
}

void Rigidbody::setFreezeRotation(FrozenAxes axes) {
    freezeRotation_ = axes;
    applyRoles();
}

// In a world without a physics system the velocity reads as zero.
Vec3 Rigidbody::velocity() const {
    const PhysicsSystem* physics = world().findSystem<PhysicsSystem>();
    return physics ? physics->velocityOf(*this) : Vec3{};
}

void Rigidbody::setVelocity(Vec3 velocity) { world().system<PhysicsSystem>().setVelocityOf(*this, velocity); }

void Rigidbody::changeVelocity(Vec3 change) { world().system<PhysicsSystem>().changeVelocityOf(*this, change); }

void Rigidbody::onCreate() {
    PhysicsSystem& physics = world().system<PhysicsSystem>();
    physics.track(*this);
    physics.assignRoles(gameObject());
}

// The second argument names this component as the one leaving, since it is still on the object
// during the call. The reset runs even when the physics system is gone.
void Rigidbody::onDestroy() {
    if (PhysicsSystem* physics = world().findSystem<PhysicsSystem>()) {
        physics->assignRoles(gameObject(), this); // its collider turns static
    }
    body_.reset();
}

// Without a physics system a setter changes only the field.
void Rigidbody::applyRoles() {
    if (PhysicsSystem* physics = world().findSystem<PhysicsSystem>()) {
        physics->assignRoles(gameObject());
    }
}

} // namespace platform
