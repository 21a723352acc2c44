/*
 * Turns scene meshes, textures, materials and sky boxes into what the renderer draws with, doing
 * the costly work once and answering later calls from maps. Mesh ids are looked up by name;
 * textures, materials and cube maps by object address. An address can be reused after its object
 * dies, so texture and cube map entries also hold weak pointers, while material entries last only
 * until beginFrame() clears them. Sky faces are combined into one cube map, and video pictures go
 * through texture() so they land in the render texture that is drawn.
 */
#include "platform/present/RenderResources.h"

#include <algorithm>

#include "platform/core/Log.h"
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
    if (!texture) {
        return gfx::kNoTexture;
    }
    // A new entry starts without an id and is filled below. If creation yields kNoTexture, the
    // next call tries again.
    UploadedTexture& entry = textures_[texture.get()];
    // The same address may hold a new picture once the old one is gone.
    if (entry.id == gfx::kNoTexture || entry.source.expired()) {
        entry.source = texture;
        entry.id = texture->isRenderTarget()
                       ? renderer_.createRenderTexture(texture->width(), texture->height())
                       : renderer_.createTexture(texture->width(), texture->height(), texture->pixels());
    }
    return entry.id;
}

// The first request in a frame fixes the look, so later changes to the material show after the
// next beginFrame(). The reference stays valid until then, because inserting into an unordered_map
// does not move its elements.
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

bool RenderResources::Cubemap::expired() const {
    for (std::size_t i = 0; i < faces.size(); ++i) {
        // An absent face has an empty weak pointer, which always reads as expired. Without the
        // null check a set with five faces would be rebuilt, and its error logged, on every call.
        if (faces[i] != nullptr && alive[i].expired()) {
            return true;
        }
    }
    return false;
}

gfx::TextureId RenderResources::skyCubemap(const Material& sky) {
    std::array<std::shared_ptr<const Texture>, 6> faces;
    std::array<const Texture*, 6> keys{};
    for (std::size_t i = 0; i < faces.size(); ++i) {
        faces[i] = sky.getTexture(kSkyFaces[i]);
        keys[i] = faces[i].get();
    }
    if (std::all_of(keys.begin(), keys.end(), [](const Texture* face) { return face == nullptr; })) {
        return gfx::kNoTexture;
    }
    for (const Cubemap& known : cubemaps_) {
        if (known.faces == keys && !known.expired()) {
            return known.id;
        }
    }
    Cubemap& made = cubemaps_.emplace_back();
    made.faces = keys;
    std::copy(faces.begin(), faces.end(), made.alive.begin());
    // Stored even when it is kNoTexture, so a rejected set is found above next time.
    made.id = makeCubemap(sky, faces);
    return made.id;
}

gfx::TextureId RenderResources::makeCubemap(const Material& sky,
                                            const std::array<std::shared_ptr<const Texture>, 6>& faces) {
    // The first face sets the size for the rest. If it is missing, the loop rejects the set at its
    // first step.
    const int size = faces[0] ? faces[0]->width() : 0;
    std::array<std::span<const std::uint8_t>, 6> pixels;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const Texture* face = faces[i].get();
        if (!face || face->isRenderTarget() || face->width() != size || face->height() != size) {
            Log::write("sky box '" + sky.name() + "': " + std::string(kSkyFaces[i]) +
                       " must be a square picture the size of the others; the sky stays a gradient");
            return gfx::kNoTexture;
        }
        pixels[i] = face->pixels();
    }
    return renderer_.createCubemap(size, pixels);
}

void RenderResources::writePixels(const Texture& target, int width, int height, std::span<const std::uint8_t> rgba) {
    if (target.isRenderTarget()) {
        // shared_from_this() needs TARGET to be owned by a shared_ptr. The first write also
        // creates the render texture.
        renderer_.writeTexturePixels(texture(target.shared_from_this()), width, height, rgba);
    }
}

void RenderResources::forgetUnusedTextures() {
    std::erase_if(textures_, [](const auto& entry) { return entry.second.source.expired(); });
    std::erase_if(cubemaps_, [](const Cubemap& cubemap) { return cubemap.expired(); });
}

} // namespace platform::present
