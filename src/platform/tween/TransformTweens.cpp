/*
 * Builds tween specs that move, turn or scale an object's transform. Each function pairs a getter
 * and a setter for one transform value and hands them to tweenProperty, which adds the weak target
 * handle and the grouping key. Nothing is read or written here: the getter runs when the tween
 * begins, and the setter on each later step of it.
 */
#include "platform/tween/TransformTweens.h"

#include "platform/core/Transform.h"
#include "platform/tween/TweenProperty.h"

namespace platform {

TweenSpec tweenPosition(Ref<GameObject> object, Vec3 world, float duration) {
    return tweenProperty(
        object, [](const GameObject& o) { return o.transform().position(); },
        [](GameObject& o, Vec3 p) { o.transform().setPosition(p); }, world, duration);
}

TweenSpec tweenLocalPosition(Ref<GameObject> object, Vec3 local, float duration) {
    return tweenProperty(
        object, [](const GameObject& o) { return o.transform().localPosition(); },
        [](GameObject& o, Vec3 p) { o.transform().setLocalPosition(p); }, local, duration);
}

TweenSpec tweenLocalZ(Ref<GameObject> object, float z, float duration) {
    return tweenProperty(
        object, [](const GameObject& o) { return o.transform().localPosition().z; },
        [](GameObject& o, float value) {
            // The position is read afresh for each write, so only z is imposed. If other code
            // moves x from 1 to 2 between two updates, the next write keeps 2; a vector saved at
            // the start would put x back to 1.
            Vec3 p = o.transform().localPosition();
            p.z = value;
            o.transform().setLocalPosition(p);
        },
        z, duration);
}

// The Quat argument selects the channel type that has a mix function, so progress goes through
// slerp instead of blending four numbers separately.
TweenSpec tweenRotation(Ref<GameObject> object, Quat world, float duration) {
    return tweenProperty(
        object, [](const GameObject& o) { return o.transform().rotation(); },
        [](GameObject& o, Quat q) { o.transform().setRotation(q); }, world, duration);
}

TweenSpec tweenLocalRotation(Ref<GameObject> object, Quat local, float duration) {
    return tweenProperty(
        object, [](const GameObject& o) { return o.transform().localRotation(); },
        [](GameObject& o, Quat q) { o.transform().setLocalRotation(q); }, local, duration);
}

TweenSpec tweenLocalEulerAngles(Ref<GameObject> object, Vec3 degrees, float duration) {
    return tweenProperty(
        object, [](const GameObject& o) { return o.transform().localEulerAngles(); },
        [](GameObject& o, Vec3 angles) { o.transform().setLocalEulerAngles(angles); }, degrees, duration);
}

TweenSpec tweenLocalScale(Ref<GameObject> object, Vec3 scale, float duration) {
    return tweenProperty(
        object, [](const GameObject& o) { return o.transform().localScale(); },
        [](GameObject& o, Vec3 s) { o.transform().setLocalScale(s); }, scale, duration);
}

} // namespace platform
