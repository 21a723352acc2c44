/*
 * Moves a camera rig after the line, with the camera as the rig's first child set back along its
 * local z axis. Each update applies the rotation, then, while following, moves the rig part of the
 * way to the line's position plus an offset. The move swings around the world origin instead of
 * going straight, through slerpFromOrigin. Following ends at a crash, after which the rig holds
 * its position but still takes Rotate.
 */
#include "main/CameraFollower.h"

#include <algorithm>
#include <cmath>

#include "main/MainLine.h"
#include "platform/core/World.h"

namespace Tessaro::main {

namespace {

const platform::RegisterComponent<CameraFollower> registration{"CameraFollower", platform::Multiplicity::OnePerObject};

constexpr float kTinyLength = 1e-6f;

// Any unit vector at right angles to the unit vector V.
platform::Vec3 perpendicularTo(platform::Vec3 v) {
    // The helper must not be nearly parallel to v, or the cross product would be close to zero and
    // could not be normalized.
    const platform::Vec3 helper = std::abs(v.x) < 0.9f ? platform::Vec3::right() : platform::Vec3::up();
    return platform::cross(v, helper).normalized();
}

} // namespace

// Direction and length are blended separately: from (2,0,0) to (0,4,0) at 0.5 gives a 45 degree
// turn at length 3, about (2.12, 2.12, 0), where a straight blend gives (1, 2, 0).
platform::Vec3 slerpFromOrigin(platform::Vec3 from, platform::Vec3 to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (t >= 1.0f) {
        return to;
    }
    const float fromLength = from.length();
    const float toLength = to.length();
    // A point at the origin has no direction to turn from, so a straight blend avoids dividing by
    // almost zero.
    if (fromLength < kTinyLength || toLength < kTinyLength) {
        return platform::lerp(from, to, t);
    }
    const platform::Vec3 fromDir = from / fromLength;
    const platform::Vec3 toDir = to / toLength;
    // Rounding can push the dot product slightly past 1, where acos returns NaN; the clamp
    // prevents that from reaching the rig's position.
    const float angle = std::acos(std::clamp(platform::dot(fromDir, toDir), -1.0f, 1.0f));
    platform::Vec3 axis = platform::cross(fromDir, toDir);
    // Parallel and opposite directions have no unique axis. Opposite ones still need a half turn,
    // so any perpendicular serves.
    axis = axis.length() < kTinyLength ? perpendicularTo(fromDir) : axis.normalized();
    // The axis is at right angles to fromDir, so the rotation is a plain turn in their plane.
    const float turn = angle * t;
    const platform::Vec3 direction = fromDir * std::cos(turn) + platform::cross(axis, fromDir) * std::sin(turn);
    return direction * (fromLength + t * (toLength - fromLength));
}

void CameraFollower::onUpdate() {
    platform::Transform& rig = transform();
    rig.setEulerAngles(Rotate);
    MainLine* line = Player.get();
    if (Following && line) {
        if (platform::GameObject* camera = rig.child(0)) {
            camera->transform().setLocalPosition({0, 0, -DistanceFromObject});
        }
        const platform::Vec3 target = line->transform().position() + AddPosition;
        // The step is a share of the remaining distance: a speed of 2 with a 0.02 s frame covers
        // 4% of the way. A long frame lands on the target without overshooting.
        rig.setPosition(slerpFromOrigin(rig.position(), target, FollowSpeed * deltaTime()));
    }
    // Only a crash sets both flags; a won run keeps the camera on the line.
    if (line && line->Is_Stop && line->Over && Following) {
        // Cleared after the move, so the frame that notices the crash still follows once.
        Following = false;
    }
}

void CameraFollower::describe(platform::Describer<CameraFollower>& d) {
    d.field("Player", &CameraFollower::Player)
        .field("AddPosition", &CameraFollower::AddPosition)
        .field("Rotate", &CameraFollower::Rotate)
        .field("DistanceFromObject", &CameraFollower::DistanceFromObject)
        .field("FollowSpeed", &CameraFollower::FollowSpeed)
        .field("Following", &CameraFollower::Following);
}

} // namespace Tessaro::main
