/*
 * Answers the bridge's renderer calls with ids and bookkeeping, so a test can drive the bridge
 * without a graphics context and then read the public fields. Loaded meshes and textures get their
 * ids by name through idFor(), while made textures, cube maps and render textures take the next
 * value of one shared counter. Static groups stay in a map from addStaticGeometry() until
 * removeStaticGeometry(). No picture comes back: renderToImage() returns an empty optional.
 */
#pragma once

#include <map>
#include <string>

#include "platform/render/Renderer.h"

namespace platform::present::test {

// Draws nothing, like the null renderer, and keeps what the bridge registered: static
// groups with their instances, the quality level, render textures and cube maps made, and
// pixel writes. "missing" fails to load.
class RecordingRenderer final : public gfx::Renderer {
public:
    gfx::MeshId loadMesh(std::string_view name) override { return name == "missing" ? gfx::kNoMesh : idFor(name); }
    gfx::TextureId loadTexture(std::string_view path) override { return idFor(path); }
    gfx::TextureId createTexture(int, int, std::span<const std::uint8_t>) override { return ++textures; }
    gfx::TextureId loadCubemap(const std::array<std::string, 6>&) override { return ++textures; }
    gfx::TextureId createCubemap(int, const std::array<std::span<const std::uint8_t>, 6>&) override {
        cubemaps.push_back(++textures);
        return textures;
    }
    gfx::TextureId createRenderTexture(int, int) override {
        renderTextures.push_back(++textures);
        return textures;
    }
    bool writeTexturePixels(gfx::TextureId texture, int width, int height, std::span<const std::uint8_t> rgba) override {
        // Keeps the byte count, not the pixels, and accepts a write whatever its size or texture.
        pixelWrites.push_back({texture, width, height, rgba.size()});
        return true;
    }
    gfx::StaticGroupId addStaticGeometry(std::span<const gfx::StaticInstance> instances) override {
        // Copies the instances, so the caller's span need not outlive the call. Ids start at 1 and
        // are not reused after a removal, since lastGroup only grows.
        groups[++lastGroup] = {instances.begin(), instances.end()};
        return lastGroup;
    }
    void removeStaticGeometry(gfx::StaticGroupId group) override { groups.erase(group); }
    void setQualityLevel(int level) override { quality = level; }
    int qualityLevel() const override { return quality; }
    void render(const gfx::RenderFrame&) override {}
    std::optional<gfx::Image> renderToImage(const gfx::RenderFrame&, int, int) override { return std::nullopt; }
    gfx::FrameStats lastFrameStats() const override { return {}; }

    std::size_t staticInstances() const {
        std::size_t count = 0;
        for (const auto& [id, instances] : groups) {
            count += instances.size();
        }
        return count;
    }

    struct PixelWrite {
        gfx::TextureId texture;
        int width;
        int height;
        std::size_t bytes;
    };

    std::map<gfx::StaticGroupId, std::vector<gfx::StaticInstance>> groups;
    std::vector<gfx::TextureId> renderTextures;
    std::vector<gfx::TextureId> cubemaps;
    std::vector<PixelWrite> pixelWrites;
    gfx::StaticGroupId lastGroup = 0;
    gfx::TextureId textures = 0;
    int quality = 0;

private:
    gfx::MeshId idFor(std::string_view name) {
        // size() + 1 is worked out before the insert, so the first name gets 1 and the next new
        // one 2; a known name keeps its id.
        auto [found, added] = ids_.try_emplace(std::string(name), static_cast<gfx::MeshId>(ids_.size() + 1));
        return found->second;
    }
    std::map<std::string, gfx::MeshId> ids_;
};

} // namespace platform::present::test
