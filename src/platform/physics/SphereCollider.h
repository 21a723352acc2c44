#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// A sphere collider: RADIUS before the object's world scale, of which the largest axis counts.
class SphereCollider : public Collider {
public:
    static void describe(Describer<SphereCollider>& d);

    float radius() const { return radius_; }
    void setRadius(float radius);

protected:
    BodyShape worldShape(Vec3 lossyScale) const override;

private:
    float radius_ = 0.5f;
};

} // namespace platform
