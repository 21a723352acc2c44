/*
 * Builds, combines and reads back rotations as quaternions, taking and returning angles in degrees
 * and working in radians. A product applies its right-hand rotation first, so euler() turns about
 * z, then x, then y, and eulerAngles() undoes that same order. Rotating a vector and measuring an
 * angle expect unit quaternions.
 */
#include "platform/math/Quat.h"

#include <algorithm>
#include <numbers>

namespace platform {
namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

// Brings an angle into [0, 360): -90 becomes 270 and 720 becomes 0. fmod keeps the sign of its
// input, hence the added turn.
float wrapDegrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0) {
        wrapped += 360.0f;
    }
    // fmod of a tiny negative number plus 360 rounds to 360 in float.
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

} // namespace

Quat Quat::angleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.normalized();
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {std::cos(half), n.x * s, n.y * s, n.z * s};
}

Quat Quat::euler(Vec3 d) {
    return angleAxis(d.y, Vec3::up()) * angleAxis(d.x, Vec3::right()) * angleAxis(d.z, Vec3::forward());
}

Quat Quat::lookRotation(Vec3 direction, Vec3 up) {
    Vec3 f = direction.normalized();
    if (f.lengthSquared() < 1e-12f) {
        return identity();
    }
    Vec3 r = cross(up, f).normalized();
    // UP parallel to the direction gives no right axis, so forward is tried in its place.
    if (r.lengthSquared() < 1e-12f) {
        r = cross(Vec3::forward(), f).normalized();
    }
    Vec3 u = cross(f, r);
    // Rotation matrix with columns r, u, f to quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times one component, chosen to be well away from 0. A half turn
    // about y has diagonal -1, 1, -1 and trace -1, so the third branch gives s = 4 and y = 1.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {0.25f * s, (m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {(m21 - m12) / s, 0.25f * s, (m01 + m10) / s, (m02 + m20) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m02 - m20) / s, (m01 + m10) / s, 0.25f * s, (m12 + m21) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m10 - m01) / s, (m02 + m20) / s, (m12 + m21) / s, 0.25f * s};
    }
    return q.normalized();
}

Vec3 Quat::eulerAngles() const {
    // Rotation matrix entries of R = Ry * Rx * Rz.
    float m02 = 2 * (x * z + w * y);
    float m22 = 1 - 2 * (x * x + y * y);
    float m12 = 2 * (y * z - w * x);
    float m10 = 2 * (x * y + w * z);
    float m11 = 1 - 2 * (x * x + z * z);
    float m20 = 2 * (x * z - w * y);
    float m00 = 1 - 2 * (y * y + z * z);
    // Rounding can push the value just past 1, where asin gives NaN.
    float sinX = std::clamp(-m12, -1.0f, 1.0f);
    Vec3 e;
    // Within about 0.26 degrees of x = 90 or -90, y and z turn about nearly the same axis, and
    // only their difference or sum can be read.
    if (std::abs(sinX) > 0.99999f) {
        // Gimbal lock: fold z into y.
        e.x = std::asin(sinX);
        e.y = std::atan2(-m20, m00);
        e.z = 0;
    } else {
        e.x = std::asin(sinX);
        e.y = std::atan2(m02, m22);
        e.z = std::atan2(m10, m11);
    }
    return {wrapDegrees(e.x * kRadToDeg), wrapDegrees(e.y * kRadToDeg), wrapDegrees(e.z * kRadToDeg)};
}

Quat Quat::normalized() const {
    float len = std::sqrt(w * w + x * x + y * y + z * z);
    if (len < 1e-12f) {
        return identity();
    }
    return {w / len, x / len, y / len, z / len};
}

Quat operator*(const Quat& a, const Quat& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// Computes v + 2w(u x v) + 2u x (u x v), which is a pure rotation only for a unit quaternion.
Vec3 operator*(const Quat& q, Vec3 v) {
    Vec3 u{q.x, q.y, q.z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}

float dot(const Quat& a, const Quat& b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

Quat slerp(Quat a, Quat b, float t) {
    float d = dot(a, b);
    // A quaternion and its negative are the same rotation; flipping one takes the shorter way
    // round.
    if (d < 0) {
        b = {-b.w, -b.x, -b.y, -b.z};
        d = -d;
    }
    // For nearly equal rotations sin(theta), the divisor below, approaches 0, so they are blended
    // linearly instead.
    if (d > 0.9995f) {
        Quat q{a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
        return q.normalized();
    }
    float theta = std::acos(std::clamp(d, -1.0f, 1.0f));
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Quat{a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb}.normalized();
}

// The dot product is the cosine of half the angle, and its sign does not matter: 0.7071 gives 45,
// doubled to 90 degrees.
float angleBetween(const Quat& a, const Quat& b) {
    float d = std::min(std::abs(dot(a, b)), 1.0f);
    return 2.0f * std::acos(d) * kRadToDeg;
}

} // namespace platform
