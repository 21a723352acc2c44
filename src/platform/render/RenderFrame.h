#pragma once

#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Lighting.h"
#include "platform/render/MeshDraw.h"
#include "platform/render/UiLayer.h"

namespace platform::gfx {

class ParticleSystem;

// The scene seen by another camera into a render texture (Renderer::createRenderTexture),
// drawn before the main view, so materials showing that texture show this frame's picture.
// Sky, fog, lights and geometry are the frame's; no multisampling, post-processing or UI.
// While a view draws into its texture, surfaces showing that same texture draw white.
struct TextureView {
    TextureId target = kNoTexture;
    Camera camera;
};

// Everything one frame shows, built fresh by the engine each frame. The renderer reads it
// during render() and keeps nothing of it; particle systems must outlive that call.
struct RenderFrame {
    Camera camera;
    std::vector<TextureView> textureViews;  // drawn in order; a later view sees earlier ones
    SkyBox skyBox;
    Fog fog;
    Color ambient{0.25f, 0.25f, 0.25f, 1.0f};
    std::vector<Light> lights;
    std::vector<MeshDraw> meshes;
    // The looks of registered static geometry, by key; a key without binding draws white.
    std::vector<StaticMaterialBinding> staticMaterials;
    std::vector<Trail> trails;
    std::vector<const ParticleSystem*> particles;
    UiLayer ui;
};

} // namespace platform::gfx
