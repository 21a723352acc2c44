#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/math/Vec3.h"

namespace Tessaro::inGame {

// Follows FollowObject's world position and orientation, each optionally, smoothed with a
// critically damped step or snapped (SmoothTime below 0.0001, offsets ignored). The
// smoothing time is SmoothTime x (frame time x 45), so it tightens as the frame rate rises.
// Orientations close along the shortest arc, with a velocity of their own.
class ObjectFollower : public platform::Component {
public:
    platform::Ref<platform::GameObject> FollowObject;
    float SmoothTime = 0.5f;
    // The position's smoothing velocity, carried from frame to frame.
    platform::Vec3 Velocity;
    bool SmoothPosition = true;
    // Offset added to the followed position when smoothing.
    platform::Vec3 Position;
    bool SmoothRotation = true;
    // Offset added to the followed Euler angles when smoothing, degrees.
    platform::Vec3 Rotation;
    // The orientation's smoothing velocity, degrees per second about world axes.
    platform::Vec3 AngularVelocity;

    void onUpdate() override;

    static void describe(platform::Describer<ObjectFollower>& d);
};

} // namespace Tessaro::inGame
