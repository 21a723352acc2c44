#include "platform/tween/SmoothDamp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {
namespace {

constexpr float kMinSmoothTime = 0.0001f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

// The spring's decay over one step, exp(-omega dt), by the usual rational approximation.
float decay(float omegaDt) { return 1.0f / (1.0f + omegaDt + 0.48f * omegaDt * omegaDt + 0.235f * omegaDt * omegaDt * omegaDt); }

// The rotation vector of Q (axis times angle, degrees), the short way round.
Vec3 rotationVector(Quat q) {
    if (q.w < 0) {
        q = {-q.w, -q.x, -q.y, -q.z};
    }
    const Vec3 axis{q.x, q.y, q.z};
    const float sinHalf = axis.length();
    if (sinHalf < 1e-7f) {
        return axis * (2.0f * kRadToDeg); // the small-angle limit
    }
    return axis * (2.0f * std::atan2(sinHalf, q.w) * kRadToDeg / sinHalf);
}

} // namespace

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
    if (!(dt > 0)) {
        return current;
    }
    smoothTime = std::max(kMinSmoothTime, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float k = decay(omega * dt);
    const float maxChange = maxSpeed * smoothTime;
    const float change = std::clamp(current - target, -maxChange, maxChange);
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * k;
    float output = current - change + (change + temp) * k;
    if ((target - current) * (output - target) > 0) {
        output = target;
        velocity = 0;
    }
    return output;
}

Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt, float maxSpeed) {
    if (!(dt > 0)) {
        return current;
    }
    smoothTime = std::max(kMinSmoothTime, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float k = decay(omega * dt);
    Vec3 change = current - target;
    const float maxChange = maxSpeed * smoothTime;
    if (change.lengthSquared() > maxChange * maxChange) {
        change = change.normalized() * maxChange;
    }
    const Vec3 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * k;
    Vec3 output = current - change + (change + temp) * k;
    // Past the target: the step went beyond the plane through it that faces the start.
    if (dot(target - current, output - target) > 0) {
        output = target;
        velocity = Vec3::zero();
    }
    return output;
}

Quat smoothDamp(Quat current, Quat target, Vec3& angularVelocity, float smoothTime, float dt, float maxSpeed) {
    if (!(dt > 0)) {
        return current;
    }
    // The turn still to make, as a vector; its smoothing is that of a point closing on it.
    const Vec3 remaining = rotationVector((target * current.conjugate()).normalized());
    const Vec3 turned = smoothDamp(Vec3::zero(), remaining, angularVelocity, smoothTime, dt, maxSpeed);
    const float degrees = turned.length();
    if (turned == remaining) {
        return target;
    }
    return degrees > 0 ? (Quat::angleAxis(degrees, turned) * current).normalized() : current;
}

} // namespace platform
