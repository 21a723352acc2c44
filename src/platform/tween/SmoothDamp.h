#pragma once

#include <limits>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace platform {

inline constexpr float kUnlimitedSpeed = std::numeric_limits<float>::infinity();

// Critically damped smoothing: one step of a spring that closes on a moving target as fast
// as it can without overshooting, as followers use frame by frame. VELOCITY is the caller's,
// carried from one step to the next (start it at zero). SMOOTH_TIME is about the time it
// takes to reach the target (below 0.0001 counts as 0.0001); MAX_SPEED caps the speed, in
// units (degrees for rotations) per second. A step that would pass the target stops on it,
// with the velocity zeroed. A step of DT 0 or less returns CURRENT and keeps the velocity.

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed = kUnlimitedSpeed);
// The distance to the target is limited and clamped as one vector, not axis by axis.
Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt,
                float maxSpeed = kUnlimitedSpeed);
// Along the shortest arc from CURRENT to TARGET. ANGULAR_VELOCITY is in degrees per second,
// about world axes.
Quat smoothDamp(Quat current, Quat target, Vec3& angularVelocity, float smoothTime, float dt,
                float maxSpeed = kUnlimitedSpeed);

} // namespace platform
