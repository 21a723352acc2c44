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

namespace platform::present {

namespace {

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

gfx::FontFace fontFaceForLanguage(int language) {
    switch (language) {
    case 1: return gfx::FontFace::TraditionalChinese;
    case 3: return gfx::FontFace::Japanese;
    default: return gfx::FontFace::SimplifiedChinese;
    }
}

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
    outputSize_ = outputSize;
}

void RenderBridge::detach() {
    attached_.reset();
    frame_ = {};
}

void RenderBridge::sceneUnloading() {
    if (!attached_) {
        return;
    }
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
    if (a.renderer.qualityLevel() != QualitySettings::level()) {
        a.renderer.setQualityLevel(QualitySettings::level());
    }
    a.resources.beginFrame();
    if (!a.sceneRegistered) {
        a.resources.forgetUnusedTextures();
        a.statics.registerScene(world_);
        a.sceneRegistered = true;
    }

    frame_.lights.clear();
    frame_.meshes.clear();
    frame_.staticMaterials.clear();
    frame_.trails.clear();
    frame_.particles.clear();
    frame_.ui.canvases.clear();
    describeCamera();
    describeEnvironment();
    describeLights();
    describeMeshes();
    a.statics.appendBindings(frame_.staticMaterials);
    describeTrails();
    describeParticles();
    describeUi();
    lastDescribeSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void RenderBridge::describeCamera() {
    gfx::Camera& out = frame_.camera;
    out = {};
    const Camera* camera = Camera::main(world_);
    if (!camera) {
        out.clearMode = gfx::ClearMode::SolidColor;
        out.backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    const Transform& transform = camera->transform();
    out.position = transform.position();
    out.rotation = transform.rotation();
    out.projection = camera->orthographic() ? gfx::ProjectionKind::Orthographic : gfx::ProjectionKind::Perspective;
    out.fieldOfView = camera->fieldOfView;
    out.orthographicSize = camera->orthographicSize;
    out.nearClip = camera->nearClipPlane;
    out.farClip = camera->farClipPlane;
    out.clearMode =
        camera->clearFlags == CameraClearMode::SolidColor ? gfx::ClearMode::SolidColor : gfx::ClearMode::Skybox;
    out.backgroundColor = camera->backgroundColor;
    out.postProcessing.enabled = camera->postProcessing;
}

void RenderBridge::describeEnvironment() {
    const RenderSettings& settings = renderSettings(world_);
    const FogSettings& fog = settings.fog;
    frame_.fog = {fog.enabled, fogModeOf(fog.mode), fog.color, fog.start, fog.end, fog.density};
    frame_.ambient = settings.ambientLight;
    frame_.skyBox = {};
    if (settings.skybox) {
        applySkyMaterial(*settings.skybox, frame_.skyBox);
    }
}

void RenderBridge::describeLights() {
    for (const Light* light : world_.findComponents<Light>()) {
        if (!light->enabled()) {
            continue;
        }
        const Transform& transform = light->transform();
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
        if (a.statics.keep(*renderer) || !renderer->enabled()) {
            continue;
        }
        const gfx::MeshId mesh = a.resources.mesh(renderer->mesh.name);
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
    a.particles.step(world_, static_cast<float>(world_.time().deltaTime), budget, a.resources, frame_.particles);
}

void RenderBridge::describeUi() {
    const int language = Preferences::store().getInt("Language", 0);
    UiFrameBuilder(attached_->resources, fontFaceForLanguage(language)).build(world_, outputSize_, frame_.ui);
}

} // namespace platform::present
