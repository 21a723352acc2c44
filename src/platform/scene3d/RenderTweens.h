#pragma once

#include "platform/math/Color.h"
#include "platform/scene3d/Material.h"
#include "platform/tween/TweenSpec.h"

namespace platform {

class Camera;
class Light;
class World;

// Ready-made tweens of render values. Each returns a TweenSpec for TweenSystem::play (or a
// sequence), out-quad unless given an ease, and reads its start value when it begins.
// For killTarget: camera and light tweens are grouped under the component's object
// (tweenTargetKey), material tweens under the material's address, fog tweens under the
// World's RenderSettingsSystem. Each stops quietly once what it drives is gone.

TweenSpec tweenMaterialColor(const MaterialRef& material, Color to, float duration);
// Only the alpha of the main colour.
TweenSpec tweenMaterialAlpha(const MaterialRef& material, float to, float duration);

TweenSpec tweenFogColor(World& world, Color to, float duration);
TweenSpec tweenFogStart(World& world, float to, float duration);
TweenSpec tweenFogEnd(World& world, float to, float duration);
TweenSpec tweenFogDensity(World& world, float to, float duration);

TweenSpec tweenBackgroundColor(Camera& camera, Color to, float duration);
TweenSpec tweenNearClip(Camera& camera, float to, float duration);
TweenSpec tweenFarClip(Camera& camera, float to, float duration);
TweenSpec tweenFieldOfView(Camera& camera, float to, float duration);
TweenSpec tweenOrthographicSize(Camera& camera, float to, float duration);

TweenSpec tweenLightColor(Light& light, Color to, float duration);
TweenSpec tweenLightIntensity(Light& light, float to, float duration);
TweenSpec tweenLightRange(Light& light, float to, float duration);
TweenSpec tweenSpotAngle(Light& light, float to, float duration);
TweenSpec tweenShadowStrength(Light& light, float to, float duration);

} // namespace platform
