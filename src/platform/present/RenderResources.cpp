#include "platform/present/RenderResources.h"

#include "platform/present/Conversions.h"

namespace platform::present {

gfx::MeshId RenderResources::mesh(const std::string& name) {
    if (name.empty()) {
        return gfx::kNoMesh;
    }
    auto found = meshes_.find(name);
    if (found == meshes_.end()) {
        found = meshes_.emplace(name, renderer_.loadMesh(name)).first;
    }
    return found->second;
}

gfx::TextureId RenderResources::texture(const std::shared_ptr<const Texture>& texture) {
    if (!texture || texture->isRenderTarget()) {
        return gfx::kNoTexture;
    }
    UploadedTexture& entry = textures_[texture.get()];
    // The same address may hold a new picture once the old one is gone.
    if (entry.id == gfx::kNoTexture || entry.source.expired()) {
        entry.source = texture;
        entry.id = renderer_.createTexture(texture->width(), texture->height(), texture->pixels());
    }
    return entry.id;
}

const gfx::Material& RenderResources::material(const Material* material) {
    auto [found, added] = materials_.try_emplace(material);
    gfx::Material& drawn = found->second;
    if (!added || !material) {
        return drawn;
    }
    drawn.color = material->color();
    drawn.texture = texture(material->mainTexture());
    drawn.emission = material->emissionEnabled();
    drawn.emissionColor = material->emissionColor();
    drawn.transparent = material->transparent();
    return drawn;
}

void RenderResources::forgetUnusedTextures() {
    std::erase_if(textures_, [](const auto& entry) { return entry.second.source.expired(); });
}

} // namespace platform::present
