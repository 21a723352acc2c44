#pragma once

#include <memory>

#include "platform/core/WorldSystem.h"
#include "platform/present/ParticleSimulations.h"
#include "platform/present/RenderResources.h"
#include "platform/present/StaticGeometry.h"
#include "platform/present/TextureFrameSink.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Vec2.h"

namespace platform {
class Camera;
class World;
}

namespace platform::present {

// Turns the World's render and UI components into the renderer's frame description, once
// a frame at the end of the render phase (after trails took their points). The owner draws
// frame() (render() to a window, renderToImage offscreen); the bridge only describes.
//
// What it reads: the main camera (Camera::main) and every enabled camera drawing into a
// render target (Camera::targetTexture), each a texture view; fog, ambient light and sky
// from the scene's RenderSettings; enabled Lights, MeshRenderers, TrailRenderers and
// ParticleSystems on active objects; the pictures of enabled VideoPlaybacks on a camera
// plane, once they showed a frame; the UI under every root Canvas;
// QualitySettings::level(). Unmoving
// geometry goes to the renderer once (StaticGeometry). Text takes the CJK glyph forms of
// the display language (preference "Language": 1 traditional Chinese, 3 Japanese, else
// simplified Chinese).
//
// A sky box material may set "_Tint" and either six square face pictures of one size
// (RenderResources::kSkyFaces: "_RightTex" +x, "_LeftTex" -x, "_UpTex" +y, "_DownTex" -y,
// "_FrontTex" +z, "_BackTex" -z), drawn as a cube map, or the gradient colours
// "_TopColor", "_HorizonColor" and "_BottomColor". With no main camera the scene is seen
// from the renderer's default camera over black.
//
// Until attach() it does nothing, so worlds that never show anything pay nothing.
class RenderBridge final : public WorldSystem {
public:
    static constexpr int kOrder = 1000;

    explicit RenderBridge(World& world);
    ~RenderBridge() override;

    // Describes frames for RENDERER (which must outlive the bridge, or be detached) at
    // OUTPUT_SIZE pixels; the UI is laid out for that size.
    void attach(gfx::Renderer& renderer, Vec2 outputSize);
    void detach();
    void setOutputSize(Vec2 outputSize) { outputSize_ = outputSize; }
    // Where a video decoder delivers its pictures: uploaded to the attached renderer.
    VideoFrameSink& frameSink() { return frameSink_; }

    int order() const override { return kOrder; }
    void render() override;
    void sceneUnloading() override;

    // The last frame described; it points at particle systems the bridge owns, valid until
    // the next frame is described.
    const gfx::RenderFrame& frame() const { return frame_; }
    std::size_t staticObjectCount() const { return attached_ ? attached_->statics.size() : 0; }
    // CPU seconds the last description took (what the bridge adds to a frame).
    double lastDescribeSeconds() const { return lastDescribeSeconds_; }

private:
    struct Attached {
        explicit Attached(gfx::Renderer& renderer) : renderer(renderer), resources(renderer), statics(renderer, resources) {}
        gfx::Renderer& renderer;
        RenderResources resources;
        StaticGeometry statics;
        ParticleSimulations particles;
        bool sceneRegistered = false;
    };

    void describeCameras();
    // The frame's view of CAMERA (the main view or a texture view); null when it draws none.
    gfx::Camera* viewOf(const Camera* camera);
    void describeVideoPictures();
    void describeEnvironment();
    void describeLights();
    void describeMeshes();
    void describeTrails();
    void describeParticles();
    void describeUi();

    World& world_;
    std::unique_ptr<Attached> attached_;
    Vec2 outputSize_{1280, 720};
    gfx::RenderFrame frame_;
    const Camera* mainCamera_ = nullptr;
    std::vector<const Camera*> textureViewCameras_;  // parallel to frame_.textureViews
    TextureFrameSink frameSink_;
    double lastDescribeSeconds_ = 0;
};

} // namespace platform::present
