/*
 * Creates textures from files or raw RGBA pixels and hands them out as ids, which are positions in
 * a list that only grows, so an id stays valid for the store's lifetime. 2D pixels are flipped
 * before upload, while cube faces go up as they come. Loads by key are remembered; the create
 * functions make a new texture on each call. Render textures gain a framebuffer at the first
 * framebuffer() call and lose it when write() changes their size. All of it, the destructor
 * included, needs the GL context to be current, and uploads leave their texture bound.
 */
#include "platform/render/gl/TextureStore.h"

#include <stb_image.h>

#include <cstring>
#include <memory>

#include "platform/core/Log.h"

namespace platform::gfx::gl {

namespace {

// Lets unique_ptr give stb's buffer back on every return path, including the early ones.
struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// GL wants the bottom row first; pictures come top row first.
std::vector<std::uint8_t> flipRows(const std::uint8_t* rgba, int width, int height) {
    // Four bytes per pixel with no padding. For height 3, source row 0 goes to row 2 and row 1
    // stays in place.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> out(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(out.data() + row * static_cast<std::size_t>(height - 1 - y), rgba + row * static_cast<std::size_t>(y), row);
    }
    return out;
}

// Guards the uploads, which read width * height * 4 bytes without knowing where the span ends. The
// sign checks come first because a negative int would turn huge in the cast, and the casts come
// before the product so it is not computed in int.
bool pixelsMatch(int width, int height, std::span<const std::uint8_t> rgba) {
    return width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

// Pictures repeat and have mipmaps; render textures are drawn into whole, so they clamp
// and keep one level (their mipmaps would go stale at every frame drawn).
GLuint upload2d(const std::uint8_t* bottomFirst, int width, int height, bool mipmapped = true) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Pixel store state is global to the context; setting it here makes the upload independent of
    // what ran before.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst);
    if (mipmapped) {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    // A mipmap filter on a texture with one level would leave it incomplete, so the filter has to
    // follow the mipmapped flag.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mipmapped ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mipmapped ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    return name;
}

// Applies to the cube map bound at the moment. GL's default minifying filter expects mipmaps,
// which cube maps here don't have, so skipping this call would leave them incomplete. Clamping
// keeps a face's edge from blending with its opposite edge.
void setCubemapSampling() {
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
}

} // namespace

// Builds the two fallbacks that texture2d() and cubemap() return. They are kept outside the entry
// list, so they have no id and write() can't change them.
TextureStore::TextureStore() {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = upload2d(white, 1, 1);
    glGenTextures(1, &whiteCube_);
    glBindTexture(GL_TEXTURE_CUBE_MAP, whiteCube_);
    for (GLenum face = 0; face < 6; ++face) {
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }
    // Only level 0 exists, so the default mipmap filter can't be used.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

TextureStore::~TextureStore() {
    for (Entry& entry : entries_) {
        releaseFramebuffer(entry);
        glDeleteTextures(1, &entry.name);
    }
    glDeleteTextures(1, &white_);
    glDeleteTextures(1, &whiteCube_);
}

// The id is the size after the push, so the first texture gets 1 and 0 is never given out.
TextureId TextureStore::add(Entry entry) {
    entries_.push_back(entry);
    return static_cast<TextureId>(entries_.size());
}

// The check for 1 comes first, because id 0 would index before the start. The pointer is good only
// until the next add(), which may move the entries.
const TextureStore::Entry* TextureStore::find(TextureId id) const {
    return id >= 1 && id <= entries_.size() ? &entries_[id - 1] : nullptr;
}

TextureStore::Entry* TextureStore::find(TextureId id) {
    return id >= 1 && id <= entries_.size() ? &entries_[id - 1] : nullptr;
}

// Deleting name 0 does nothing, so this also suits entries never drawn into. Zeroing the names is
// what makes framebuffer() build them again.
void TextureStore::releaseFramebuffer(Entry& entry) {
    glDeleteFramebuffers(1, &entry.framebuffer);
    glDeleteRenderbuffers(1, &entry.depth);
    entry.framebuffer = entry.depth = 0;
}

// The key alone decides a repeat: a known key returns its old id even if the path differs.
// Failures are not stored, so the next call tries the file again.
TextureId TextureStore::loadFile(const std::string& key, const std::string& path) {
    if (const auto it = byKey_.find(key); it != byKey_.end()) {
        return it->second;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 4 makes stb expand every picture to RGBA, as flipRows() and the upload expect;
    // channels only receives the file's own count.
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
    if (!pixelsMatch(width, height, rgba)) {
        logLine("render: texture pixels do not match " + std::to_string(width) + "x" + std::to_string(height));
        return kNoTexture;
    }
    const std::vector<std::uint8_t> rows = flipRows(rgba.data(), width, height);
    return add({upload2d(rows.data(), width, height), false, width, height});
}

TextureId TextureStore::createRenderTexture(int width, int height) {
    if (width <= 0 || height <= 0) {
        logLine("render: a render texture needs a size, not " + std::to_string(width) + "x" + std::to_string(height));
        return kNoTexture;
    }
    // Zeroed pixels make the texture transparent black until something is drawn; a null pointer
    // would leave its contents undefined.
    const std::vector<std::uint8_t> clear(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    Entry entry{upload2d(clear.data(), width, height, false), false, width, height};
    entry.mipmapped = false;
    entry.renderTexture = true;
    return add(entry);
}

// Replaces the pixels under the same id and GL name, so holders of either see the new picture.
// Both checks run before any GL call, so a refused write leaves the texture as it was.
bool TextureStore::write(TextureId id, int width, int height, std::span<const std::uint8_t> rgba) {
    Entry* entry = find(id);
    if (entry == nullptr || entry->cube) {
        logLine("render: pixels written to texture " + std::to_string(id) + ", which is no 2D texture");
        return false;
    }
    if (!pixelsMatch(width, height, rgba)) {
        logLine("render: texture pixels do not match " + std::to_string(width) + "x" + std::to_string(height));
        return false;
    }
    const std::vector<std::uint8_t> rows = flipRows(rgba.data(), width, height);
    glBindTexture(GL_TEXTURE_2D, entry->name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The same size reuses the storage; another size needs new storage, and the recorded size must
    // follow because framebuffer() and size() read it.
    if (width == entry->width && height == entry->height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        entry->width = width;
        entry->height = height;
        // The depth buffer must match the new size: made again at the next draw.
        releaseFramebuffer(*entry);
    }
    // Generated levels don't follow level 0 by themselves; without this, distant surfaces would
    // show the old picture.
    if (entry->mipmapped) {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    return true;
}

// Leaves the default framebuffer bound after building one, and binds nothing when it already
// exists, so callers must bind the result themselves.
GLuint TextureStore::framebuffer(TextureId id) {
    Entry* entry = find(id);
    if (entry == nullptr || !entry->renderTexture) {
        return 0;
    }
    if (entry->framebuffer != 0) {
        return entry->framebuffer;
    }
    glGenFramebuffers(1, &entry->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, entry->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, entry->name, 0);
    glGenRenderbuffers(1, &entry->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, entry->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, entry->width, entry->height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, entry->depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        logLine("render: cannot draw into a " + std::to_string(entry->width) + "x" + std::to_string(entry->height) +
                " render texture");
        // This also zeroes entry->framebuffer, so the return below gives 0 and a later call tries
        // again.
        releaseFramebuffer(*entry);
    }
    return entry->framebuffer;
}

// Faces are uploaded as they are read, in GL's order: +X, -X, +Y, -Y, +Z, -Z. The id and key are
// recorded only after all six succeed.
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
        // The first face sets the size for the rest: after a 512 x 512 face, a 256 x 256 one is
        // refused.
        if (!pixels || width != height || (face > 0 && width != size)) {
            logLine("render: cube map face " + paths[face] + " is missing or not square like the others");
            // Deleting the texture also frees the faces already uploaded.
            glDeleteTextures(1, &name);
            return kNoTexture;
        }
        size = width;
        // Cube faces are addressed top row first, as the pictures are stored.
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
    }
    setCubemapSampling();
    const TextureId id = add({name, true, size, size});
    byKey_.emplace(key, id);
    return id;
}

// All faces are checked before a GL name is made, so a refusal has nothing to clean up.
TextureId TextureStore::createCubemap(int size, const std::array<std::span<const std::uint8_t>, 6>& faces) {
    for (const std::span<const std::uint8_t>& face : faces) {
        if (!pixelsMatch(size, size, face)) {
            logLine("render: cube map faces must each be " + std::to_string(size) + "x" + std::to_string(size) + " pixels");
            return kNoTexture;
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (GLenum face = 0; face < 6; ++face) {
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     faces[face].data());
    }
    setCubemapSampling();
    return add({name, true, size, size});
}

// A cube map's name can't be bound as a 2D texture, so a cube id gets the white texel too, just
// like an unknown one.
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
