#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene3d/Material.h"
#include "platform/scene3d/Texture.h"

namespace platform::present {

// The renderer's ids for the scene's meshes and pictures, made on first use and kept: a
// failed load is remembered too, so a bad name logs once rather than every frame.
// Textures are uploaded from their pixels; render targets (drawn on the GPU by others)
// have none and read as no texture.
class RenderResources {
public:
    explicit RenderResources(gfx::Renderer& renderer) : renderer_(renderer) {}

    gfx::MeshId mesh(const std::string& name);
    gfx::TextureId texture(const std::shared_ptr<const Texture>& texture);
    // What MATERIAL draws as; null draws plain white. Worked out once a frame per material,
    // since many renderers share one.
    const gfx::Material& material(const Material* material);
    // Materials may change between frames: forget this frame's conversions.
    void beginFrame() { materials_.clear(); }

    // Drops the ids of pictures nobody holds any more (a scene change).
    void forgetUnusedTextures();

private:
    struct UploadedTexture {
        std::weak_ptr<const Texture> source;
        gfx::TextureId id = gfx::kNoTexture;
    };

    gfx::Renderer& renderer_;
    std::unordered_map<std::string, gfx::MeshId> meshes_;
    std::unordered_map<const Texture*, UploadedTexture> textures_;
    std::unordered_map<const Material*, gfx::Material> materials_;
};

} // namespace platform::present
