#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/RenderTypes.h"

namespace platform::gfx::gl {

// Owns every texture the renderer hands out. Id 0 and unknown ids resolve to a white
// texel, so a missing picture shows its material colour instead of failing.
class TextureStore {
public:
    TextureStore();
    ~TextureStore();
    TextureStore(const TextureStore&) = delete;
    TextureStore& operator=(const TextureStore&) = delete;

    // `path` is the resolved file; `key` is what repeated loads are recognised by.
    TextureId loadFile(const std::string& key, const std::string& path);
    TextureId create(int width, int height, std::span<const std::uint8_t> rgba);
    TextureId loadCubemap(const std::string& key, const std::array<std::string, 6>& paths);
    TextureId createCubemap(int size, const std::array<std::span<const std::uint8_t>, 6>& faces);
    TextureId createRenderTexture(int width, int height);
    // See Renderer::writeTexturePixels.
    bool write(TextureId id, int width, int height, std::span<const std::uint8_t> rgba);
    // A framebuffer drawing into render texture ID, with a depth buffer of its size, made
    // on first use; 0 when ID is no render texture or the driver refuses it.
    GLuint framebuffer(TextureId id);

    GLuint texture2d(TextureId id) const;
    // The white cube when `id` is no cube map.
    GLuint cubemap(TextureId id) const;
    bool isCubemap(TextureId id) const;
    // Pixel size; 1 x 1 for the white fallback.
    std::array<int, 2> size(TextureId id) const;

private:
    struct Entry {
        GLuint name = 0;
        bool cube = false;
        int width = 1;
        int height = 1;
        bool mipmapped = true;
        bool renderTexture = false;
        GLuint framebuffer = 0;  // render textures, once drawn into
        GLuint depth = 0;
    };
    const Entry* find(TextureId id) const;
    Entry* find(TextureId id);
    static void releaseFramebuffer(Entry& entry);
    TextureId add(Entry entry);

    std::vector<Entry> entries_;  // id - 1 indexes here
    std::unordered_map<std::string, TextureId> byKey_;
    GLuint white_ = 0;
    GLuint whiteCube_ = 0;
};

} // namespace platform::gfx::gl
