#pragma once

// Between the engine's math types and the physics world's plain floats; used by the physics
// components only.

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/physics/PhysicsTypes.h"

namespace platform {

inline PhysicsVector toPhysics(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromPhysics(const PhysicsVector& v) { return {v[0], v[1], v[2]}; }
inline PhysicsQuaternion toPhysics(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromPhysics(const PhysicsQuaternion& q) { return {q[3], q[0], q[1], q[2]}; }

} // namespace platform
