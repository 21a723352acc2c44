#pragma once

#include <string>
#include <unordered_map>

#include "platform/render/Renderer.h"

namespace platform::gfx {

// The renderer of headless runs: hands out ids and remembers the quality level, draws
// nothing. It counts pixel writes and keeps the last one's size, so headless runs can
// tell that pictures were delivered.
class NullRenderer final : public Renderer {
public:
    struct PixelWrite {
        TextureId texture = kNoTexture;
        int width = 0;
        int height = 0;
    };

    MeshId loadMesh(std::string_view name) override;
    TextureId loadTexture(std::string_view path) override;
    TextureId createTexture(int width, int height, std::span<const std::uint8_t> rgba) override;
    TextureId loadCubemap(const std::array<std::string, 6>& facePaths) override;
    TextureId createCubemap(int size, const std::array<std::span<const std::uint8_t>, 6>& faces) override;
    TextureId createRenderTexture(int width, int height) override;
    // Accepts any id it handed out with pixels of the given size, as the GL renderer would.
    bool writeTexturePixels(TextureId texture, int width, int height, std::span<const std::uint8_t> rgba) override;
    StaticGroupId addStaticGeometry(std::span<const StaticInstance> instances) override;
    void removeStaticGeometry(StaticGroupId group) override;
    void setQualityLevel(int level) override;
    int qualityLevel() const override { return quality_; }
    void render(const RenderFrame& frame) override;
    std::optional<Image> renderToImage(const RenderFrame& frame, int width, int height) override;
    FrameStats lastFrameStats() const override { return {}; }

    std::uint64_t pixelWrites() const { return pixelWrites_; }
    const PixelWrite& lastPixelWrite() const { return lastPixelWrite_; }

private:
    std::uint32_t idFor(std::string_view name);

    std::unordered_map<std::string, std::uint32_t> ids_;
    std::uint32_t nextId_ = 1;
    int quality_ = 0;
    std::uint64_t pixelWrites_ = 0;
    PixelWrite lastPixelWrite_;
};

} // namespace platform::gfx
