/*
 * Registers the sphere collider and turns its radius and centre into a world-scaled BodyShape; a
 * new radius is announced through shapeChanged.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/FieldCodec.h"
#include "platform/core/Registration.h"

namespace platform {
namespace {
const RegisterComponent<SphereCollider> registration{"SphereCollider"};
} // namespace

void SphereCollider::describe(Describer<SphereCollider>& d) {
    d.base<Collider>().field("radius", &SphereCollider::radius_);
}

void SphereCollider::setRadius(float radius) {
    radius_ = radius;
    shapeChanged();
}

BodyShape SphereCollider::worldShape(Vec3 lossyScale) const {
    BodyShape shape;
    shape.kind = ShapeKind::Sphere;
    // Absolute values keep the radius from turning negative on a mirrored object: radius 0.5 at
    // scale (1, -3, 2) gives 0.5 * 3 = 1.5.
    const float largest = std::max({std::fabs(lossyScale.x), std::fabs(lossyScale.y), std::fabs(lossyScale.z)});
    shape.radius = radius_ * largest;
    const Vec3 centre = scale(center(), lossyScale);
    shape.centre = {centre.x, centre.y, centre.z};
    return shape;
}

} // namespace platform
