/*
 * Forwards a collider's life cycle and property changes to the PhysicsSystem of its World, which
 * owns the simulated body. Setters store the new value first and then call shapeChanged, because
 * reshape reads it back from the collider.
 */
#include "platform/physics/Collider.h"

#include "platform/core/FieldCodec.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

void Collider::describe(Describer<Collider>& d) {
    d.field("isTrigger", &Collider::isTrigger_).field("center", &Collider::center_);
}

void Collider::setTrigger(bool trigger) {
    isTrigger_ = trigger;
    shapeChanged();
}

void Collider::setCenter(Vec3 center) {
    center_ = center;
    shapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const { return gameObject().getComponent<Rigidbody>(); }

void Collider::shapeChanged() {
    // Before attach there is no body to update; attach reads the current values itself.
    if (body_.isSet()) {
        world().system<PhysicsSystem>().reshape(*this);
    }
}

void Collider::onCreate() { world().system<PhysicsSystem>().attach(*this); }

void Collider::onEnable() { world().system<PhysicsSystem>().setColliderEnabled(*this, true); }

void Collider::onDisable() {
    // findSystem can come back null, in which case there is no body to switch off.
    if (PhysicsSystem* physics = world().findSystem<PhysicsSystem>()) {
        physics->setColliderEnabled(*this, false);
    }
}

void Collider::onDestroy() {
    if (PhysicsSystem* physics = world().findSystem<PhysicsSystem>()) {
        physics->detach(*this);
    }
}

} // namespace platform
