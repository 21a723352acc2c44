/*
 * Each frame moves this object towards another one, position and orientation independently of each
 * other. A very small SmoothTime copies the target directly; otherwise both share one smoothing
 * time, and each passes its own stored velocity to smoothDamp.
 */
#include "inGame/ObjectFollower.h"

#include "platform/core/Registration.h"
#include "platform/tween/SmoothDamp.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<ObjectFollower> registration{"ObjectFollower"};
constexpr float kSnapBelow = 0.0001f;
constexpr float kSmoothTimePerFrameSecond = 45;
} // namespace

void ObjectFollower::describe(platform::Describer<ObjectFollower>& d) {
    d.field("FollowObject", &ObjectFollower::FollowObject)
        .field("SmoothTime", &ObjectFollower::SmoothTime)
        .field("Velocity", &ObjectFollower::Velocity)
        .field("SmoothPosition", &ObjectFollower::SmoothPosition)
        .field("Position", &ObjectFollower::Position)
        .field("SmoothRotation", &ObjectFollower::SmoothRotation)
        .field("Rotation", &ObjectFollower::Rotation)
        .field("AngularVelocity", &ObjectFollower::AngularVelocity);
}

void ObjectFollower::onUpdate() {
    const platform::GameObject* followed = FollowObject.get();
    if (followed == nullptr) {
        return;
    }
    const platform::Transform& target = followed->transform();
    platform::Transform& self = transform();
    // This branch leaves Velocity and AngularVelocity as they were, so smoothing resumed later
    // starts from the old values.
    if (SmoothTime < kSnapBelow) {
        if (SmoothPosition) {
            self.setPosition(target.position());
        }
        if (SmoothRotation) {
            self.setRotation(target.rotation());
        }
        return;
    }
    const float dt = deltaTime();
    // At 60 frames a second the factor is 45/60, so a SmoothTime of 0.5 becomes 0.375 seconds; at
    // 30 frames it is 1.5, giving 0.75.
    const float smoothTime = SmoothTime * (dt * kSmoothTimePerFrameSecond);
    if (SmoothPosition) {
        self.setPosition(platform::smoothDamp(self.position(), target.position() + Position, Velocity, smoothTime, dt));
    }
    if (SmoothRotation) {
        // The offset is added angle by angle before conversion, not composed as a second rotation:
        // a target at (0, 90, 0) with Rotation (0, 10, 0) gives (0, 100, 0).
        const platform::Quat goal = platform::Quat::euler(target.eulerAngles() + Rotation);
        self.setRotation(platform::smoothDamp(self.rotation(), goal, AngularVelocity, smoothTime, dt));
    }
}

} // namespace Tessaro::inGame
