#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/render/Image.h"
#include "platform/render/MeshDraw.h"
#include "platform/render/RenderFrame.h"

namespace platform {
class Window;
}

namespace platform::gfx {

// Counted over every view of the frame (texture views and the main view).
struct FrameStats {
    std::uint32_t drawCalls = 0;
    std::uint32_t triangles = 0;
    std::uint32_t culledObjects = 0;  // meshes and static chunks outside the view
    std::uint32_t missingGlyphs = 0;  // characters the font had no glyph for
};

// Draws frame descriptions. Resources are loaded by asset path relative to the asset
// folder (absolute paths and ".." are refused) or by built-in name: "cube", "sphere",
// "cylinder", "plane", "quad". Loads of the same name return the same id. Every failed
// load logs why and returns 0, which draws nothing (meshes) or white (textures).
class Renderer {
public:
    virtual ~Renderer() = default;

    virtual MeshId loadMesh(std::string_view name) = 0;
    virtual TextureId loadTexture(std::string_view path) = 0;
    // A texture from RGBA8 pixels, top row first (raw images, generated pictures).
    virtual TextureId createTexture(int width, int height, std::span<const std::uint8_t> rgba) = 0;
    // Faces in the order +x, -x, +y, -y, +z, -z.
    virtual TextureId loadCubemap(const std::array<std::string, 6>& facePaths) = 0;
    // The same from pixels: six SIZE x SIZE RGBA8 faces in that order, top row first. Each
    // face is the picture seen from the centre looking along its axis, upright; the +y face
    // has its bottom edge, the -y face its top edge toward +z.
    virtual TextureId createCubemap(int size, const std::array<std::span<const std::uint8_t>, 6>& faces) = 0;
    // A texture drawn into on the GPU: by texture views (RenderFrame::textureViews) and
    // writeTexturePixels. It starts transparent black.
    virtual TextureId createRenderTexture(int width, int height) = 0;
    // Replaces the pixels of a 2D texture with RGBA8 ones, top row first (video frames);
    // the texture takes their size when it differs. False, and logged, for an unknown id,
    // a cube map or pixels that do not hold width*height*4 bytes.
    virtual bool writeTexturePixels(TextureId texture, int width, int height, std::span<const std::uint8_t> rgba) = 0;

    // Static geometry is merged once here; it stays until removed.
    virtual StaticGroupId addStaticGeometry(std::span<const StaticInstance> instances) = 0;
    virtual void removeStaticGeometry(StaticGroupId group) = 0;

    // Graphics quality 0..4 (clamped); see QualitySettings.
    virtual void setQualityLevel(int level) = 0;
    virtual int qualityLevel() const = 0;

    // Draws to the window and presents it.
    virtual void render(const RenderFrame& frame) = 0;
    // Draws offscreen at the given size; nothing when it cannot.
    virtual std::optional<Image> renderToImage(const RenderFrame& frame, int width, int height) = 0;
    bool renderToPng(const RenderFrame& frame, int width, int height, const std::string& path);

    virtual FrameStats lastFrameStats() const = 0;
};

struct RendererOptions {
    std::string assetDirectory = "assets";
};

// Draws nothing: stands in where there is no GPU context (headless runs). Loads succeed
// with fresh ids so the game behaves the same.
std::unique_ptr<Renderer> createNullRenderer();

// The OpenGL renderer on `window`'s context; the window must outlive it. Null, with the
// reason in `error`, when the context lacks what it needs.
std::unique_ptr<Renderer> createGlRenderer(Window& window, const RendererOptions& options, std::string* error = nullptr);

} // namespace platform::gfx
