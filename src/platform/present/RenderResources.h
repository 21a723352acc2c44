#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene3d/Material.h"
#include "platform/scene3d/Texture.h"

namespace platform::present {

// The renderer's ids for the scene's meshes and pictures, made on first use and kept: a
// failed load is remembered too, so a bad name logs once rather than every frame.
// Pictures are uploaded from their pixels; render targets become render textures, which
// cameras draw into and writePixels fills.
class RenderResources {
public:
    // A sky box material's faces, in the renderer's cube map order +x, -x, +y, -y, +z, -z.
    static constexpr std::array<std::string_view, 6> kSkyFaces{"_RightTex", "_LeftTex", "_UpTex",
                                                               "_DownTex",  "_FrontTex", "_BackTex"};

    explicit RenderResources(gfx::Renderer& renderer) : renderer_(renderer) {}

    gfx::MeshId mesh(const std::string& name);
    gfx::TextureId texture(const std::shared_ptr<const Texture>& texture);
    // What MATERIAL draws as; null draws plain white. Worked out once a frame per material,
    // since many renderers share one.
    const gfx::Material& material(const Material* material);
    // The cube map of SKY's six face pictures (kSkyFaces); none when it names no face. Faces
    // missing, not square or of different sizes give none too, logged once per set.
    gfx::TextureId skyCubemap(const Material& sky);
    // New pixels for render target TARGET (RGBA8, top row first); pictures loaded from
    // files are never overwritten.
    void writePixels(const Texture& target, int width, int height, std::span<const std::uint8_t> rgba);
    // Materials may change between frames: forget this frame's conversions.
    void beginFrame() { materials_.clear(); }

    // Drops the ids of pictures nobody holds any more (a scene change).
    void forgetUnusedTextures();

private:
    struct UploadedTexture {
        std::weak_ptr<const Texture> source;
        gfx::TextureId id = gfx::kNoTexture;
    };
    struct Cubemap {
        std::array<const Texture*, 6> faces{};
        std::array<std::weak_ptr<const Texture>, 6> alive;
        gfx::TextureId id = gfx::kNoTexture;

        bool expired() const;
    };

    gfx::TextureId makeCubemap(const Material& sky, const std::array<std::shared_ptr<const Texture>, 6>& faces);

    gfx::Renderer& renderer_;
    std::unordered_map<std::string, gfx::MeshId> meshes_;
    std::unordered_map<const Texture*, UploadedTexture> textures_;
    std::unordered_map<const Material*, gfx::Material> materials_;
    std::vector<Cubemap> cubemaps_;  // a few per scene: searched in order
};

} // namespace platform::present
