/*
 * Builds ready-made tweens for materials, fog, cameras and lights. Each function pairs a way to
 * read the current value with a way to write the next one and returns the resulting spec.
 * Materials are reached through a weak pointer, fog through the World's settings system, and
 * cameras and lights through the shared component field helper.
 */
#include "platform/scene3d/RenderTweens.h"

#include <memory>
#include <optional>

#include "platform/core/World.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/ComponentFieldTween.h"
#include "platform/scene3d/Light.h"
#include "platform/scene3d/RenderSettings.h"

namespace platform {

namespace {

// Holds the material weakly: a tween must not keep a material alive that nothing draws.
template <class V, class Read, class Write>
TweenSpec tweenMaterial(const MaterialRef& material, V to, float duration, Read read, Write write) {
    // The tween follows this material object, not the renderer drawing it. If a renderer later
    // makes its own copy through material(), the tween goes on changing the original.
    std::weak_ptr<Material> target = material;
    return tweenTo<V>(
               [target, read]() -> std::optional<V> {
                   // lock() keeps the material alive for the length of this call. Once it is gone,
                   // the reader yields no value and the writer below returns false.
                   auto live = target.lock();
                   return live ? std::optional<V>(read(*live)) : std::nullopt;
               },
               [target, write](V value) {
                   auto live = target.lock();
                   if (live) {
                       write(*live, value);
                   }
                   return live != nullptr;
               },
               to, duration)
        .withTarget(reinterpret_cast<TweenTargetKey>(material.get()));
}

// The settings system lives as long as the World, and so does the World's tween system.
template <class V>
TweenSpec tweenFog(World& world, V FogSettings::*field, V to, float duration) {
    RenderSettingsSystem* system = &world.system<RenderSettingsSystem>();
    return tweenTo<V>([system, field] { return system->settings().fog.*field; },
                      [system, field](V value) { system->settings().fog.*field = value; }, to, duration)
        .withTarget(reinterpret_cast<TweenTargetKey>(system));
}

} // namespace

TweenSpec tweenMaterialColor(const MaterialRef& material, Color to, float duration) {
    return tweenMaterial<Color>(
        material, to, duration, [](const Material& m) { return m.color(); },
        [](Material& m, Color value) { m.setColor(value); });
}

TweenSpec tweenMaterialAlpha(const MaterialRef& material, float to, float duration) {
    return tweenMaterial<float>(
        material, to, duration, [](const Material& m) { return m.color().a; },
        [](Material& m, float alpha) {
            // The colour is read afresh at each step so that changes made to red, green and blue
            // meanwhile survive: (1, 0.5, 0, 1) with alpha 0.4 becomes (1, 0.5, 0, 0.4). Alpha
            // shows only on a material marked transparent, which this tween does not set.
            Color color = m.color();
            color.a = alpha;
            m.setColor(color);
        });
}

TweenSpec tweenFogColor(World& world, Color to, float duration) {
    return tweenFog(world, &FogSettings::color, to, duration);
}
// Start and end shape linear fog, density the two exponential modes. These tweens leave the mode
// and the enabled flag as they are.
TweenSpec tweenFogStart(World& world, float to, float duration) {
    return tweenFog(world, &FogSettings::start, to, duration);
}
TweenSpec tweenFogEnd(World& world, float to, float duration) {
    return tweenFog(world, &FogSettings::end, to, duration);
}
TweenSpec tweenFogDensity(World& world, float to, float duration) {
    return tweenFog(world, &FogSettings::density, to, duration);
}

TweenSpec tweenBackgroundColor(Camera& camera, Color to, float duration) {
    return tweenComponentField(camera, &Camera::backgroundColor, to, duration);
}
TweenSpec tweenNearClip(Camera& camera, float to, float duration) {
    return tweenComponentField(camera, &Camera::nearClipPlane, to, duration);
}
TweenSpec tweenFarClip(Camera& camera, float to, float duration) {
    return tweenComponentField(camera, &Camera::farClipPlane, to, duration);
}
// Has a visible effect in perspective projection, as the orthographic size below has in
// orthographic; neither tween switches the projection.
TweenSpec tweenFieldOfView(Camera& camera, float to, float duration) {
    return tweenComponentField(camera, &Camera::fieldOfView, to, duration);
}
TweenSpec tweenOrthographicSize(Camera& camera, float to, float duration) {
    return tweenComponentField(camera, &Camera::orthographicSize, to, duration);
}

TweenSpec tweenLightColor(Light& light, Color to, float duration) {
    return tweenComponentField(light, &Light::color, to, duration);
}
TweenSpec tweenLightIntensity(Light& light, float to, float duration) {
    return tweenComponentField(light, &Light::intensity, to, duration);
}
TweenSpec tweenLightRange(Light& light, float to, float duration) {
    return tweenComponentField(light, &Light::range, to, duration);
}
TweenSpec tweenSpotAngle(Light& light, float to, float duration) {
    return tweenComponentField(light, &Light::spotAngle, to, duration);
}
// The value is written as given, without clamping, so keep `to` within 0..1.
TweenSpec tweenShadowStrength(Light& light, float to, float duration) {
    return tweenComponentField(light, &Light::shadowStrength, to, duration);
}

} // namespace platform
