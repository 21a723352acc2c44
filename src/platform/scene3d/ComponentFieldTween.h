#pragma once

#include "platform/tween/TweenProperty.h"

namespace platform {

// A tween of a public field of a component, grouped under the component's object (as every
// ready-made tween is: killTarget(tweenTargetKey(object)) stops them all). It stops quietly
// once the component is destroyed.
template <class C, class V>
TweenSpec tweenComponentField(C& component, V C::*field, V to, float duration) {
    return tweenProperty(
        Ref<C>(&component), [field](const C& target) { return target.*field; },
        [field](C& target, V value) { target.*field = value; }, to, duration);
}

} // namespace platform
