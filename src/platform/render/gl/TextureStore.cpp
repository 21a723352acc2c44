#include "platform/render/gl/TextureStore.h"

#include <stb_image.h>

#include <cstring>
#include <memory>

#include "platform/core/Log.h"

namespace platform::gfx::gl {

namespace {

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// GL wants the bottom row first; pictures come top row first.
std::vector<std::uint8_t> flipRows(const std::uint8_t* rgba, int width, int height) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> out(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(out.data() + row * static_cast<std::size_t>(height - 1 - y), rgba + row * static_cast<std::size_t>(y), row);
    }
    return out;
}

GLuint upload2d(const std::uint8_t* bottomFirst, int width, int height) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return name;
}

} // namespace

TextureStore::TextureStore() {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = upload2d(white, 1, 1);
    glGenTextures(1, &whiteCube_);
    glBindTexture(GL_TEXTURE_CUBE_MAP, whiteCube_);
    for (GLenum face = 0; face < 6; ++face) {
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

TextureStore::~TextureStore() {
    for (const Entry& entry : entries_) {
        glDeleteTextures(1, &entry.name);
    }
    glDeleteTextures(1, &white_);
    glDeleteTextures(1, &whiteCube_);
}

TextureId TextureStore::add(Entry entry) {
    entries_.push_back(entry);
    return static_cast<TextureId>(entries_.size());
}

const TextureStore::Entry* TextureStore::find(TextureId id) const {
    return id >= 1 && id <= entries_.size() ? &entries_[id - 1] : nullptr;
}

TextureId TextureStore::loadFile(const std::string& key, const std::string& path) {
    if (const auto it = byKey_.find(key); it != byKey_.end()) {
        return it->second;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load(path.c_str(), &width, &height, &channels, 4));
    if (!pixels) {
        logLine("render: cannot load texture " + key + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
        return kNoTexture;
    }
    const std::vector<std::uint8_t> rows = flipRows(pixels.get(), width, height);
    const TextureId id = add({upload2d(rows.data(), width, height), false, width, height});
    byKey_.emplace(key, id);
    return id;
}

TextureId TextureStore::create(int width, int height, std::span<const std::uint8_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        logLine("render: texture pixels do not match " + std::to_string(width) + "x" + std::to_string(height));
        return kNoTexture;
    }
    const std::vector<std::uint8_t> rows = flipRows(rgba.data(), width, height);
    return add({upload2d(rows.data(), width, height), false, width, height});
}

TextureId TextureStore::loadCubemap(const std::string& key, const std::array<std::string, 6>& paths) {
    if (const auto it = byKey_.find(key); it != byKey_.end()) {
        return it->second;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int size = 0;
    for (GLenum face = 0; face < 6; ++face) {
        int width = 0;
        int height = 0;
        int channels = 0;
        std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load(paths[face].c_str(), &width, &height, &channels, 4));
        if (!pixels || width != height || (face > 0 && width != size)) {
            logLine("render: cube map face " + paths[face] + " is missing or not square like the others");
            glDeleteTextures(1, &name);
            return kNoTexture;
        }
        size = width;
        // Cube faces are addressed top row first, as the pictures are stored.
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    const TextureId id = add({name, true, size, size});
    byKey_.emplace(key, id);
    return id;
}

GLuint TextureStore::texture2d(TextureId id) const {
    const Entry* entry = find(id);
    return entry != nullptr && !entry->cube ? entry->name : white_;
}

GLuint TextureStore::cubemap(TextureId id) const {
    const Entry* entry = find(id);
    return entry != nullptr && entry->cube ? entry->name : whiteCube_;
}

bool TextureStore::isCubemap(TextureId id) const {
    const Entry* entry = find(id);
    return entry != nullptr && entry->cube;
}

std::array<int, 2> TextureStore::size(TextureId id) const {
    const Entry* entry = find(id);
    return entry != nullptr ? std::array<int, 2>{entry->width, entry->height} : std::array<int, 2>{1, 1};
}

} // namespace platform::gfx::gl
