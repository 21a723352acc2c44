#include "platform/render/NullRenderer.h"

#include <algorithm>

namespace platform::gfx {

std::uint32_t NullRenderer::idFor(std::string_view name) {
    const auto [it, inserted] = ids_.try_emplace(std::string(name), nextId_);
    if (inserted) {
        ++nextId_;
    }
    return it->second;
}

MeshId NullRenderer::loadMesh(std::string_view name) { return idFor(name); }
TextureId NullRenderer::loadTexture(std::string_view path) { return idFor(path); }
TextureId NullRenderer::createTexture(int, int, std::span<const std::uint8_t>) { return nextId_++; }
TextureId NullRenderer::loadCubemap(const std::array<std::string, 6>& facePaths) { return idFor(facePaths[0]); }
StaticGroupId NullRenderer::addStaticGeometry(std::span<const StaticInstance>) { return nextId_++; }
void NullRenderer::removeStaticGeometry(StaticGroupId) {}
void NullRenderer::setQualityLevel(int level) { quality_ = std::clamp(level, 0, 4); }
void NullRenderer::render(const RenderFrame&) {}
std::optional<Image> NullRenderer::renderToImage(const RenderFrame&, int, int) { return std::nullopt; }

std::unique_ptr<Renderer> createNullRenderer() { return std::make_unique<NullRenderer>(); }

} // namespace platform::gfx
