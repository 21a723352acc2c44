#pragma once

#include "platform/render/RenderTypes.h"

namespace platform::gfx {

enum class FogMode { Linear, Exponential, ExponentialSquared };

// Scene fog by distance d from the camera: linear (end - d) / (end - start),
// exponential exp(-density d), exponential squared exp(-(density d)^2); the result is the
// share of the surface colour left, the rest is `color`.
struct Fog {
    bool enabled = false;
    FogMode mode = FogMode::Linear;
    Color color{0.5f, 0.5f, 0.5f, 1.0f};
    float start = 0.0f;
    float end = 300.0f;
    float density = 0.01f;
};

enum class LightKind { Directional, Point, Spot };
enum class ShadowKind { None, Hard, Soft };

// A light shines along its local +z. Only the first directional light casts shadows;
// the renderer takes up to eight point and spot lights per frame.
struct Light {
    LightKind kind = LightKind::Directional;
    Vec3 position;
    Quat rotation;
    Color color;
    float intensity = 1.0f;
    float range = 10.0f;      // point and spot
    float spotAngle = 30.0f;  // full cone angle, degrees
    ShadowKind shadows = ShadowKind::None;
    float shadowStrength = 1.0f;  // 0 no darkening, 1 full
};

} // namespace platform::gfx
