#pragma once

#include "platform/math/Vec3.h"

namespace platform {

// Unit quaternion. Euler angles are degrees applied about z, then x, then y
// (q = qy * qx * qz); reading them back gives each angle in [0, 360).
struct Quat {
    float w = 1, x = 0, y = 0, z = 0;

    constexpr Quat() = default;
    constexpr Quat(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}

    static constexpr Quat identity() { return {}; }
    static Quat angleAxis(float degrees, Vec3 axis);
    static Quat euler(Vec3 degrees);
    static Quat euler(float x, float y, float z) { return euler(Vec3{x, y, z}); }
    // The rotation whose forward (+z) is DIRECTION, with UP kept as close as possible.
    static Quat lookRotation(Vec3 direction, Vec3 up = Vec3::up());

    Vec3 eulerAngles() const;
    Quat normalized() const;
    constexpr Quat conjugate() const { return {w, -x, -y, -z}; }
    constexpr bool operator==(const Quat&) const = default;
};

Quat operator*(const Quat& a, const Quat& b);
Vec3 operator*(const Quat& q, Vec3 v);
float dot(const Quat& a, const Quat& b);
// Shortest-way spherical interpolation.
Quat slerp(Quat a, Quat b, float t);
// The angle in degrees between two rotations.
float angleBetween(const Quat& a, const Quat& b);

} // namespace platform
