#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/tween/TweenHandle.h"
#include "platform/tween/TweenSpec.h"

namespace platform {

// The key under which tweens of TARGET are grouped for TweenSystem::killTarget: the object
// itself; for a component, its scene object, so that killing the tweens of an object also
// stops those of its components (material colour, light, camera values).
inline TweenTargetKey tweenTargetKey(const GameObject* target) { return reinterpret_cast<TweenTargetKey>(target); }
inline TweenTargetKey tweenTargetKey(const Component* target) {
    return target != nullptr ? tweenTargetKey(&target->gameObject()) : 0;
}

// A tween of one value of an object or component held by a weak handle. It reads the value
// through GET and writes it through SET, each a member function pointer or a callable taking
// T& (or const T&), and stops quietly once the target is destroyed. Grouped under
// tweenTargetKey. Value is float, Vec3, Color or Quat (Quat: the shortest way).
//
// This is how each ready-made tween is made, a few lines each. For instance:
//
//     TweenSpec tweenFieldOfView(Ref<Camera> camera, float degrees, float seconds) {
//         return tweenProperty(camera, &Camera::fieldOfView, &Camera::setFieldOfView, degrees, seconds);
//     }
//     TweenSpec tweenAlpha(Ref<MeshRenderer> renderer, float alpha, float seconds) {
//         return tweenProperty(
//             renderer, [](const MeshRenderer& r) { return r.material().color().a; },
//             [](MeshRenderer& r, float a) { r.material().setAlpha(a); }, alpha, seconds);
//     }
//
// A value that belongs to no object (the scene's fog) uses tweenTo with plain callables, and
// no target key, so that it is killed only by its handle or by killAll:
//
//     tweenTo([&fog] { return fog.end; }, [&fog](float end) { fog.end = end; }, 45.0f, 2.0f)
//
// Callables are kept in place when small (a Ref plus a member function pointer fits); keep
// captures to a pointer or two so starting a tween allocates nothing.
template <class T, class Value, class Get, class Set>
TweenSpec tweenProperty(Ref<T> target, Get get, Set set, const Value& to, float duration) {
    static_assert(std::is_invocable_v<Get&, T&>, "GET must be callable with the target");
    static_assert(std::is_invocable_v<Set&, T&, Value>, "SET must be callable with the target and a value");
    const TweenTargetKey key = tweenTargetKey(target.get());
    return tweenTo(
               [target, get]() mutable -> std::optional<Value> {
                   T* object = target.get();
                   if (object == nullptr) {
                       return std::nullopt;
                   }
                   return static_cast<Value>(std::invoke(get, *object));
               },
               [target, set](const Value& value) mutable {
                   T* object = target.get();
                   if (object == nullptr) {
                       return false;
                   }
                   std::invoke(set, *object, value);
                   return true;
               },
               to, duration)
        .withTarget(key);
}

} // namespace platform
