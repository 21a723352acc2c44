/*
 * Stands in for a drawing renderer by keeping only the bookkeeping callers can observe. Named
 * loads go through idFor, which repeats the id of a known name, while created resources take a new
 * id each time. Both draw on one counter, so an id is never shared between a named and a created
 * resource.
 */
#include "platform/render/NullRenderer.h"

#include <algorithm>

namespace platform::gfx {

std::uint32_t NullRenderer::idFor(std::string_view name) {
    // The counter moves on only after an insertion: "a", "b", "a" give 1, 2, 1 on a new renderer.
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
TextureId NullRenderer::createCubemap(int, const std::array<std::span<const std::uint8_t>, 6>&) { return nextId_++; }
TextureId NullRenderer::createRenderTexture(int, int) { return nextId_++; }

bool NullRenderer::writeTexturePixels(TextureId texture, int width, int height, std::span<const std::uint8_t> rgba) {
    // The counter starts at 1, so the ids given out are those above kNoTexture and below nextId_.
    const bool valid = texture != kNoTexture && texture < nextId_ && width > 0 && height > 0 &&
                       rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (valid) {
        ++pixelWrites_;
        lastPixelWrite_ = {texture, width, height};
    }
    return valid;
}

StaticGroupId NullRenderer::addStaticGeometry(std::span<const StaticInstance>) { return nextId_++; }
void NullRenderer::removeStaticGeometry(StaticGroupId) {}
void NullRenderer::setQualityLevel(int level) { quality_ = std::clamp(level, 0, 4); }
void NullRenderer::render(const RenderFrame&) {}
std::optional<Image> NullRenderer::renderToImage(const RenderFrame&, int, int) { return std::nullopt; }

std::unique_ptr<Renderer> createNullRenderer() { return std::make_unique<NullRenderer>(); }

} // namespace platform::gfx
