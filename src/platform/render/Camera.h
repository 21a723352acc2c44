#pragma once

#include <vector>

#include "platform/render/RenderTypes.h"

namespace platform::gfx {

enum class ProjectionKind { Perspective, Orthographic };
enum class ClearMode { Skybox, SolidColor };

// Bloom and a colour grade, applied only when `enabled` and the quality level allows it.
struct PostProcessSettings {
    bool enabled = false;
    float bloomThreshold = 0.9f;  // brightness above which pixels bleed
    float bloomIntensity = 0.8f;
    float exposure = 1.0f;
    float contrast = 1.0f;
    float saturation = 1.0f;
    Color tint;  // multiplies the graded colour
};

// A picture stretched over the whole view (a video): on the far plane it lies behind all
// geometry, over the sky or background colour; on the near plane it lies over everything
// but the UI. Blended by the texture's alpha times `opacity`.
struct ViewPicture {
    TextureId texture = kNoTexture;
    float opacity = 1.0f;
    bool nearPlane = false;
};

// The view. Looks along its local +z; `rotation` turns that into the world.
struct Camera {
    Vec3 position;
    Quat rotation;
    ProjectionKind projection = ProjectionKind::Perspective;
    float fieldOfView = 60.0f;      // vertical, degrees
    float orthographicSize = 5.0f;  // half the view height in world units
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    ClearMode clearMode = ClearMode::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    PostProcessSettings postProcessing;
    std::vector<ViewPicture> pictures;  // in drawing order
};

// The sky drawn behind everything when the camera clears to the sky box: a cube map when
// one is given (Renderer::loadCubemap, createCubemap), else a vertical gradient.
struct SkyBox {
    TextureId cubemap = kNoTexture;
    Color tint;
    Color top{0.35f, 0.55f, 0.85f, 1.0f};
    Color horizon{0.80f, 0.85f, 0.90f, 1.0f};
    Color bottom{0.30f, 0.30f, 0.32f, 1.0f};
};

} // namespace platform::gfx
