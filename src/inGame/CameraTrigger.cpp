/*
 * Tweens a camera follower's settings to new values, keeping one tween handle per value on the
 * follower, so that triggers acting on the same follower share these slots. An entry empties the
 * slots first, then fills those of its active values, and last sets whether the follower follows.
 */
#include "inGame/CameraTrigger.h"

#include "inGame/EnteringLine.h"
#include "main/CameraFollower.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene3d/ComponentFieldTween.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::inGame {

namespace {

const platform::RegisterComponent<CameraTrigger> registration{"CameraTrigger"};

} // namespace

void CameraTrigger::onTriggerEnter(const platform::Contact& other) {
    main::CameraFollower* follower = SetCamera.get();
    if (enteringRunningLine(other) == nullptr || follower == nullptr) {
        return;
    }
    // The kills must precede the new tweens: storing a handle overwrites the old one, and the
    // older tween would go on writing the same field with nothing left to stop it. A value that is
    // switched off stays where its tween was killed: a distance halfway from 25 to 35 remains 30.
    auto& tweens = world().system<platform::TweenSystem>();
    for (const platform::TweenHandle handle :
         {follower->DoPos, follower->DoRot, follower->DoDis, follower->DoSpe}) {
        tweens.kill(handle);
    }
    // Generic in both parameters, so it serves the vector values as well as the plain numbers.
    const auto retarget = [&](auto field, auto to) {
        return tweens.play(platform::tweenComponentField(*follower, field, to, NeedTime).withEase(Ease));
    };
    if (ActivePosition) {
        follower->DoPos = retarget(&main::CameraFollower::AddPosition, NewAddPosition);
    }
    if (ActiveRotate) {
        follower->DoRot = retarget(&main::CameraFollower::Rotate, NewRotate);
    }
    if (ActiveSpeed) {
        follower->DoSpe = retarget(&main::CameraFollower::FollowSpeed, NewFollowSpeed);
    }
    if (ActiveDistance) {
        follower->DoDis = retarget(&main::CameraFollower::DistanceFromObject, NewDistance);
    }
    // Takes effect at once, without waiting for NeedTime, and whichever of the four values are
    // active.
    follower->Following = Following;
}

void CameraTrigger::describe(platform::Describer<CameraTrigger>& d) {
    d.field("SetCamera", &CameraTrigger::SetCamera)
        .field("ActivePosition", &CameraTrigger::ActivePosition)
        .field("NewAddPosition", &CameraTrigger::NewAddPosition)
        .field("ActiveRotate", &CameraTrigger::ActiveRotate)
        .field("NewRotate", &CameraTrigger::NewRotate)
        .field("ActiveDistance", &CameraTrigger::ActiveDistance)
        .field("NewDistance", &CameraTrigger::NewDistance)
        .field("ActiveSpeed", &CameraTrigger::ActiveSpeed)
        .field("NewFollowSpeed", &CameraTrigger::NewFollowSpeed)
        .field("Ease", &CameraTrigger::Ease)
        .field("Following", &CameraTrigger::Following)
        .field("NeedTime", &CameraTrigger::NeedTime);
}

} // namespace Tessaro::inGame
