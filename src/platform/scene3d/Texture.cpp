/*
 * Creates textures and loads them from asset files. loadTextureAsset picks a loader by extension,
 * and both loaders end in a Texture factory, fromPixels or renderTarget, which checks the size
 * before anything is constructed. The factories signal a refusal just by returning null; the
 * loaders add the file path and a readable reason.
 */
#include "platform/scene3d/Texture.h"

#include <stb_image.h>

#include "platform/core/Asset.h"
#include "platform/scene3d/AssetFileReader.h"

namespace platform {

namespace {

bool validSize(int width, int height) {
    return width > 0 && height > 0 && width <= Texture::kMaxSize && height <= Texture::kMaxSize;
}

struct RenderTargetSize {
    int width = 0;
    int height = 0;

    static void describe(Describer<RenderTargetSize>& d) {
        d.field("width", &RenderTargetSize::width).field("height", &RenderTargetSize::height);
    }
};

struct RenderTargetFile {
    RenderTargetSize renderTarget;

    static void describe(Describer<RenderTargetFile>& d) { d.field("renderTarget", &RenderTargetFile::renderTarget); }
};

std::shared_ptr<const Texture> loadRenderTargetFile(const std::filesystem::path& file, std::string& error) {
    AssetFileReader reader(file);
    // Both sizes start at 0, which validSize refuses, so a size that is never filled in ends as
    // the error below and not as an empty target.
    RenderTargetFile description;
    if (!reader.read(description)) {
        error = reader.errorText();
        return nullptr;
    }
    auto texture = Texture::renderTarget(file.filename().string(), description.renderTarget.width,
                                         description.renderTarget.height);
    if (!texture) {
        error = file.string() + ": a render target needs a width and height of 1 to " +
                std::to_string(Texture::kMaxSize);
    }
    return texture;
}

// The flag exists for its initializer, which registers the loader during static initialization.
[[maybe_unused]] const bool registered = [] {
    AssetLoaders::registerLoader<Texture>(loadTextureAsset);
    return true;
}();

} // namespace

std::shared_ptr<const Texture> Texture::fromPixels(std::string name, int width, int height,
                                                   std::vector<std::uint8_t> rgba) {
    // Four bytes a pixel, so a 2 by 3 picture needs exactly 24 bytes; a shorter or longer buffer
    // is refused.
    if (!validSize(width, height) || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return nullptr;
    }
    // The constructor is private, so std::make_shared cannot reach it and the object is made with
    // new.
    return std::shared_ptr<const Texture>(new Texture(std::move(name), width, height, std::move(rgba), false));
}

std::shared_ptr<const Texture> Texture::renderTarget(std::string name, int width, int height) {
    if (!validSize(width, height)) {
        return nullptr;
    }
    return std::shared_ptr<const Texture>(new Texture(std::move(name), width, height, {}, true));
}

std::shared_ptr<const Texture> loadPngTexture(const std::filesystem::path& file, std::string& error) {
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 4 makes stb_image return RGBA whatever the file holds; channels receives the
    // file's own count and plays no part in the buffer size.
    stbi_uc* data = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!data) {
        const char* reason = stbi_failure_reason();
        error = file.string() + ": cannot decode the picture (" + (reason ? reason : "unknown reason") + ")";
        return nullptr;
    }
    std::vector<std::uint8_t> rgba;
    // An oversized picture is not copied: rgba stays empty, and fromPixels then returns null
    // because of the size, which leads to the message below.
    if (validSize(width, height)) {
        rgba.assign(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    }
    // The decoder's buffer is ours to free, and only after the copy above; freeing it before the
    // size outcome is known covers both the success and the failure path.
    stbi_image_free(data);
    auto texture = Texture::fromPixels(file.filename().string(), width, height, std::move(rgba));
    if (!texture) {
        error = file.string() + ": pictures may be at most " + std::to_string(Texture::kMaxSize) + " pixels a side";
    }
    return texture;
}

std::shared_ptr<const Texture> loadTextureAsset(const std::filesystem::path& file, std::string& error) {
    const auto extension = file.extension().string();
    if (extension == ".png") {
        return loadPngTexture(file, error);
    }
    if (extension == ".json") {
        return loadRenderTargetFile(file, error);
    }
    error = file.string() + ": textures are .png pictures or .json render targets";
    return nullptr;
}

} // namespace platform
