#pragma once

#include <string>
#include <unordered_map>

#include "platform/render/Renderer.h"

namespace platform::gfx {

// The renderer of headless runs: hands out ids and remembers the quality level, draws nothing.
class NullRenderer final : public Renderer {
public:
    MeshId loadMesh(std::string_view name) override;
    TextureId loadTexture(std::string_view path) override;
    TextureId createTexture(int width, int height, std::span<const std::uint8_t> rgba) override;
    TextureId loadCubemap(const std::array<std::string, 6>& facePaths) override;
    StaticGroupId addStaticGeometry(std::span<const StaticInstance> instances) override;
    void removeStaticGeometry(StaticGroupId group) override;
    void setQualityLevel(int level) override;
    int qualityLevel() const override { return quality_; }
    void render(const RenderFrame& frame) override;
    std::optional<Image> renderToImage(const RenderFrame& frame, int width, int height) override;
    FrameStats lastFrameStats() const override { return {}; }

private:
    std::uint32_t idFor(std::string_view name);

    std::unordered_map<std::string, std::uint32_t> ids_;
    std::uint32_t nextId_ = 1;
    int quality_ = 0;
};

} // namespace platform::gfx
