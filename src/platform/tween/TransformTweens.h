#pragma once

#include "platform/core/Ref.h" // declares GameObject
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/tween/TweenSpec.h"

namespace platform {

// Ready-made tweens of a scene object's transform. Each reads its start when it begins,
// stops quietly once the object is destroyed and is grouped under the object for
// TweenSystem::killTarget(tweenTargetKey(object)). Chain withEase, withDelay, onComplete,
// then play it or append it to a sequence.

TweenSpec tweenPosition(Ref<GameObject> object, Vec3 world, float duration);
TweenSpec tweenLocalPosition(Ref<GameObject> object, Vec3 local, float duration);
// Local z alone; x and y stay free for others to move.
TweenSpec tweenLocalZ(Ref<GameObject> object, float z, float duration);
// Rotations turn the shortest way.
TweenSpec tweenRotation(Ref<GameObject> object, Quat world, float duration);
TweenSpec tweenLocalRotation(Ref<GameObject> object, Quat local, float duration);
// Three plain numbers from the angles read back (each in [0, 360)): 350 to 10 turns
// through 340 degrees.
TweenSpec tweenLocalEulerAngles(Ref<GameObject> object, Vec3 degrees, float duration);
TweenSpec tweenLocalScale(Ref<GameObject> object, Vec3 scale, float duration);

} // namespace platform
