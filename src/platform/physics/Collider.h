#pragma once

#include <cstdint>
#include <limits>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/math/Vec3.h"
#include "platform/physics/PhysicsTypes.h"

namespace platform {

class PhysicsSystem;
class Rigidbody;

// Base of the box and sphere colliders. A collider owns one body in its world's physics,
// made when the component is created and removed when it is destroyed; it takes part while
// the component is enabled on an active object. Without a Rigidbody on its object it is static;
// the first collider of an object with a Rigidbody is that body (dynamic or kinematic), any
// further ones are kinematic and follow the object. Sizes follow the object's world scale.
class Collider : public Component {
public:
    static void describe(Describer<Collider>& d);

    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool trigger);
    // Offset of the shape from the object's origin, in the object's own (scaled) frame.
    Vec3 center() const { return center_; }
    void setCenter(Vec3 center);
    // The Rigidbody on this collider's object, or null.
    Rigidbody* attachedRigidbody() const;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    Collider() = default;
    // The shape for an object of world scale LOSSY_SCALE.
    virtual BodyShape worldShape(Vec3 lossyScale) const = 0;
    // Subclasses call this after changing their size.
    void shapeChanged();

private:
    friend class PhysicsSystem;
    static constexpr std::uint64_t kNeverSynced = std::numeric_limits<std::uint64_t>::max();

    bool isTrigger_ = false;
    Vec3 center_{};
    BodyId body_;
    std::uint64_t syncedVersion_ = kNeverSynced; // the transform version the body mirrors
};

} // namespace platform
