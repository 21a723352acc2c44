#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"
#include "platform/math/Vec3.h"
#include "platform/tween/TweenHandle.h"

namespace Tessaro::main {

class MainLine;

// Sits on the camera rig: holds the rig at a fixed world rotation, keeps the camera (the
// rig's first child) DistanceFromObject behind it, and eases the rig toward the line.
// Camera triggers tween these values; checkpoints and crowns save and restore them.
class CameraFollower : public platform::Component {
public:
    platform::Ref<MainLine> Player;
    platform::Vec3 AddPosition{0, 0, -30};
    platform::Vec3 Rotate{45, 45, 0};
    float DistanceFromObject = 25;
    float FollowSpeed = 1.2f;
    bool Following = true;
    // The camera triggers' tweens on the four values above, killed before a trigger's new
    // tweens and at a revival; they belong to the world's tween system.
    platform::TweenHandle DoPos;
    platform::TweenHandle DoRot;
    platform::TweenHandle DoDis;
    platform::TweenHandle DoSpe;

    void onUpdate() override;

    static void describe(platform::Describer<CameraFollower>& d);
};

// Interpolates two points as vectors from the origin: the direction turns toward TO by the
// fraction T of the angle between them and the length moves linearly. T is clamped to
// [0, 1]; a zero-length end has no direction, so the points are then blended straight.
platform::Vec3 slerpFromOrigin(platform::Vec3 from, platform::Vec3 to, float t);

} // namespace Tessaro::main
