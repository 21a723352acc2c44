/*
 * Supplies the box form of a Collider: it keeps unscaled edge lengths, passes changes on through
 * shapeChanged, and builds the scaled shape that PhysicsSystem asks for.
 */
#include "platform/physics/BoxCollider.h"

#include <cmath>

#include "platform/core/FieldCodec.h"
#include "platform/core/Registration.h"

namespace platform {
namespace {
const RegisterComponent<BoxCollider> registration{"BoxCollider"};
} // namespace

void BoxCollider::describe(Describer<BoxCollider>& d) { d.base<Collider>().field("size", &BoxCollider::size_); }

void BoxCollider::setSize(Vec3 size) {
    size_ = size;
    shapeChanged();
}

BodyShape BoxCollider::worldShape(Vec3 lossyScale) const {
    BodyShape shape;
    shape.kind = ShapeKind::Box;
    // A mirrored object yields negative edges here, which PhysicsWorld turns into their absolute
    // values.
    const Vec3 size = scale(size_, lossyScale);
    shape.size = {size.x, size.y, size.z};
    const Vec3 centre = scale(center(), lossyScale);
    shape.centre = {centre.x, centre.y, centre.z};
    return shape;
}

} // namespace platform
