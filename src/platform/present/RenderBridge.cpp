/*
 * Turns the world into a frame description: each render() empties the lists in frame_ and refills
 * them from the scene's components. Meshes, textures and materials are looked up through the
 * attached resources, so render() does nothing before attach() or after detach(). Cameras are
 * described first, because video pictures are then added to the views they produced. Static meshes
 * and particles keep state between frames, which sceneUnloading() drops; the next render()
 * registers the new scene.
 */
#include "platform/present/RenderBridge.h"

#include <chrono>

#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/present/Conversions.h"
#include "platform/present/UiFrameBuilder.h"
#include "platform/render/QualitySettings.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/Light.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/QualitySettings.h"
#include "platform/scene3d/RenderSettings.h"
#include "platform/scene3d/TrailRenderer.h"
#include "platform/video/VideoPlayback.h"

namespace platform::present {

namespace {

// Linear leaves the switch and shares the final return with any value outside the enum. Without a
// default label, a compiler that warns about switches can point out a mode added later.
gfx::FogMode fogModeOf(SceneFogMode mode) {
    switch (mode) {
    case SceneFogMode::Exponential: return gfx::FogMode::Exponential;
    case SceneFogMode::ExponentialSquared: return gfx::FogMode::ExponentialSquared;
    case SceneFogMode::Linear: break;
    }
    return gfx::FogMode::Linear;
}

gfx::LightKind lightKindOf(LightType type) {
    switch (type) {
    case LightType::Point: return gfx::LightKind::Point;
    case LightType::Spot: return gfx::LightKind::Spot;
    case LightType::Directional: break;
    }
    return gfx::LightKind::Directional;
}

gfx::ShadowKind shadowKindOf(LightShadows shadows) {
    switch (shadows) {
    case LightShadows::Hard: return gfx::ShadowKind::Hard;
    case LightShadows::Soft: return gfx::ShadowKind::Soft;
    case LightShadows::None: break;
    }
    return gfx::ShadowKind::None;
}

// Takes the number stored under the "Language" preference. Numbers without a case, including the 0
// that a missing key yields, use the default face.
gfx::FontFace fontFaceForLanguage(int language) {
    switch (language) {
    case 1: return gfx::FontFace::TraditionalChinese;
    case 3: return gfx::FontFace::Japanese;
    default: return gfx::FontFace::SimplifiedChinese;
    }
}

// Starts from a default gfx::Camera, so the pictures added to last frame's view do not carry over.
gfx::Camera viewFrom(const Camera& camera) {
    gfx::Camera out;
    const Transform& transform = camera.transform();
    out.position = transform.position();
    out.rotation = transform.rotation();
    out.projection = camera.orthographic() ? gfx::ProjectionKind::Orthographic : gfx::ProjectionKind::Perspective;
    out.fieldOfView = camera.fieldOfView;
    out.orthographicSize = camera.orthographicSize;
    out.nearClip = camera.nearClipPlane;
    out.farClip = camera.farClipPlane;
    // Every clear flag other than SolidColor becomes Skybox.
    out.clearMode = camera.clearFlags == CameraClearMode::SolidColor ? gfx::ClearMode::SolidColor : gfx::ClearMode::Skybox;
    out.backgroundColor = camera.backgroundColor;
    out.postProcessing.enabled = camera.postProcessing;
    return out;
}

// Replaces just the colours the material defines; the others keep what the sky box already holds,
// which is its defaults because the caller resets it first.
void applySkyMaterial(const Material& sky, gfx::SkyBox& out) {
    auto colour = [&sky](std::string_view property, Color& target) {
        if (sky.hasColor(property)) {
            target = sky.getColor(property);
        }
    };
    colour("_Tint", out.tint);
    colour("_TopColor", out.top);
    colour("_HorizonColor", out.horizon);
    colour("_BottomColor", out.bottom);
}

} // namespace

RenderBridge::RenderBridge(World& world) : world_(world) {}

RenderBridge::~RenderBridge() = default;

void RenderBridge::attach(gfx::Renderer& renderer, Vec2 outputSize) {
    attached_ = std::make_unique<Attached>(renderer);
    // The sink holds a plain pointer into attached_, so it has to be set again whenever attached_
    // is replaced.
    frameSink_.setResources(&attached_->resources);
    outputSize_ = outputSize;
}

void RenderBridge::detach() {
    // The sink lets go of the resources before they are destroyed; in the other order it would be
    // left with a dangling pointer.
    frameSink_.setResources(nullptr);
    attached_.reset();
    // The frame's ids came from the resources just released, and the camera pointers belong to a
    // world that may change before the next attach.
    frame_ = {};
    mainCamera_ = nullptr;
    textureViewCameras_.clear();
}

void RenderBridge::sceneUnloading() {
    if (!attached_) {
        return;
    }
    // The resources stay attached across scenes; textures no longer in use are forgotten when the
    // next scene is registered.
    attached_->statics.clear();
    attached_->particles.clear();
    attached_->sceneRegistered = false;
}

void RenderBridge::render() {
    if (!attached_) {
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    Attached& a = *attached_;
    // Done before anything is described, because the particle budget is taken from the renderer's
    // level. A changed setting therefore counts in this same frame.
    if (a.renderer.qualityLevel() != QualitySettings::level()) {
        a.renderer.setQualityLevel(QualitySettings::level());
    }
    a.resources.beginFrame();
    // Runs on the first render() after sceneUnloading(), when the new scene's objects can be found
    // in the world.
    if (!a.sceneRegistered) {
        a.resources.forgetUnusedTextures();
        a.statics.registerScene(world_);
        a.sceneRegistered = true;
    }

    // Only the lists that are appended to are emptied here. The views, fog, ambient light and sky
    // box are reset by their own describe methods.
    frame_.lights.clear();
    frame_.meshes.clear();
    frame_.staticMaterials.clear();
    frame_.trails.clear();
    frame_.particles.clear();
    frame_.ui.canvases.clear();
    describeCameras();
    // Needs the views from describeCameras(); run earlier, it would add pictures to last frame's
    // views and lose them.
    describeVideoPictures();
    describeEnvironment();
    describeLights();
    describeMeshes();
    // Follows describeMeshes(), which completes the static set's check for this frame.
    a.statics.appendBindings(frame_.staticMaterials);
    describeTrails();
    describeParticles();
    describeUi();
    // Measures the description work of this call, including the quality change and any scene
    // registration.
    lastDescribeSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void RenderBridge::describeCameras() {
    mainCamera_ = Camera::main(world_);
    if (mainCamera_) {
        frame_.camera = viewFrom(*mainCamera_);
    } else {
        // Without a main camera the frame is cleared to opaque black, rather than showing the last
        // camera's view.
        frame_.camera = {};
        frame_.camera.clearMode = gfx::ClearMode::SolidColor;
        frame_.camera.backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    // These two lists run in parallel: entry i of textureViewCameras_ is the camera behind
    // frame_.textureViews[i]. They must be cleared and extended together, or viewOf() returns the
    // wrong view.
    frame_.textureViews.clear();
    textureViewCameras_.clear();
    for (const Camera* camera : world_.findComponents<Camera>()) {
        const std::shared_ptr<const Texture>& target = camera->targetTexture.resource;
        if (!camera->enabled() || !target || !target->isRenderTarget()) {
            continue;
        }
        frame_.textureViews.push_back({attached_->resources.texture(target), viewFrom(*camera)});
        textureViewCameras_.push_back(camera);
    }
}

// Finds the view made for a camera this frame, or null when it has none, as for a disabled camera
// that is not the main one. The pointer may lead into the textureViews vector, so it must not be
// kept while views are being added.
gfx::Camera* RenderBridge::viewOf(const Camera* camera) {
    if (!camera) {
        return nullptr;
    }
    // Tested first, so a main camera that also has a render target gets its video pictures in the
    // main view only.
    if (camera == mainCamera_) {
        return &frame_.camera;
    }
    for (std::size_t i = 0; i < textureViewCameras_.size(); ++i) {
        if (textureViewCameras_[i] == camera) {
            return &frame_.textureViews[i].camera;
        }
    }
    return nullptr;
}

void RenderBridge::describeVideoPictures() {
    for (const VideoPlayback* video : world_.findComponents<VideoPlayback>()) {
        const bool nearPlane = video->renderMode == VideoRenderMode::CameraNearPlane;
        // Only the two camera plane modes are drawn as pictures here, and a negative frame number
        // means there is no picture to add.
        if (!video->enabled() || video->frame() < 0 || (!nearPlane && video->renderMode != VideoRenderMode::CameraFarPlane)) {
            continue;
        }
        gfx::Camera* view = viewOf(video->targetCamera.get());
        const gfx::TextureId picture = attached_->resources.texture(video->outputTexture());
        // The video is left out when its camera has no view this frame or its texture has no id.
        if (view && picture != gfx::kNoTexture) {
            view->pictures.push_back({picture, video->targetCameraAlpha, nearPlane});
        }
    }
}

void RenderBridge::describeEnvironment() {
    const RenderSettings& settings = renderSettings(world_);
    const FogSettings& fog = settings.fog;
    frame_.fog = {fog.enabled, fogModeOf(fog.mode), fog.color, fog.start, fog.end, fog.density};
    frame_.ambient = settings.ambientLight;
    // Reset each frame, so a scene without a sky material does not inherit the previous scene's
    // colours or cubemap.
    frame_.skyBox = {};
    if (settings.skybox) {
        applySkyMaterial(*settings.skybox, frame_.skyBox);
        frame_.skyBox.cubemap = attached_->resources.skyCubemap(*settings.skybox);
    }
}

void RenderBridge::describeLights() {
    for (const Light* light : world_.findComponents<Light>()) {
        if (!light->enabled()) {
            continue;
        }
        const Transform& transform = light->transform();
        // Filled by position, so the order must match the members of the gfx light. Range and spot
        // angle are passed on for every kind of light.
        frame_.lights.push_back({lightKindOf(light->type), transform.position(), transform.rotation(),
                                 light->color, light->intensity, light->range, light->spotAngle,
                                 shadowKindOf(light->shadows), light->shadowStrength});
    }
}

// One pass over the renderers both checks the static set and lists the rest: with tens of
// thousands of blocks, touching each object once is most of the cost.
void RenderBridge::describeMeshes() {
    Attached& a = *attached_;
    a.statics.beginFrame();
    for (const MeshRenderer* renderer : world_.findComponents<MeshRenderer>()) {
        // keep() comes first so that it also sees disabled renderers; with the tests swapped, a
        // static renderer that was switched off would be skipped without the static set being
        // told. A renderer it keeps is not listed a second time below.
        if (a.statics.keep(*renderer) || !renderer->enabled()) {
            continue;
        }
        const gfx::MeshId mesh = a.resources.mesh(renderer->mesh.name);
        // A name that yields no mesh is dropped before the matrix and material are worked out.
        if (mesh == gfx::kNoMesh) {
            continue;
        }
        frame_.meshes.push_back({mesh, worldMatrix(renderer->transform()),
                                 a.resources.material(renderer->sharedMaterial().get()), renderer->castShadows});
    }
    a.statics.endFrame();
}

void RenderBridge::describeTrails() {
    Attached& a = *attached_;
    for (const TrailRenderer* trail : world_.findComponents<TrailRenderer>()) {
        // A ribbon needs two points to have any length. Testing before emplace_back() keeps empty
        // trails out of the frame.
        if (!trail->enabled() || trail->points().size() < 2) {
            continue;
        }
        gfx::Trail& out = frame_.trails.emplace_back();
        out.points.reserve(trail->points().size());
        for (const TrailRenderer::Point& point : trail->points()) {
            out.points.push_back(point.position);
        }
        out.headWidth = trail->startWidth;
        out.tailWidth = trail->endWidth;
        out.headColor = trail->startColor;
        out.tailColor = trail->endColor;
        if (trail->material) {
            // The material tints the ribbon, as it tints a mesh.
            const gfx::Material& look = a.resources.material(trail->material.get());
            // Multiplies channel by channel, alpha included: a trail alpha of 0.5 under a material
            // alpha of 0.5 gives 0.25.
            auto tint = [&look](Color& c) {
                c = {c.r * look.color.r, c.g * look.color.g, c.b * look.color.b, c.a * look.color.a};
            };
            tint(out.headColor);
            tint(out.tailColor);
            out.texture = look.texture;
        }
    }
}

void RenderBridge::describeParticles() {
    Attached& a = *attached_;
    const std::uint32_t budget = gfx::qualitySettingsFor(a.renderer.qualityLevel()).particleBudget;
    // Each call advances the effects by the world's current deltaTime, so rendering twice within
    // one world step would move them twice. The list was emptied in render(), as step() only
    // appends.
    a.particles.step(world_, static_cast<float>(world_.time().deltaTime), budget, a.resources, frame_.particles);
}

void RenderBridge::describeUi() {
    // Read every frame, so a changed language picks its font on the next render() without a
    // notification.
    const int language = Preferences::store().getInt("Language", 0);
    UiFrameBuilder(attached_->resources, fontFaceForLanguage(language)).build(world_, outputSize_, frame_.ui);
}

} // namespace platform::present
