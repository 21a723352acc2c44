/*
 * Turns a clip's JSON description into a checked VideoClip. A static initialiser registers
 * loadVideoClipAsset() with the asset loaders; the loader reads the fields into VideoClipFile,
 * tests them group by group and copies them only when all pass, so a clip it returns has a
 * positive frame rate, frame count and size.
 */
#include "platform/video/VideoClip.h"

#include "platform/core/Asset.h"
#include "platform/scene3d/AssetFileReader.h"
#include "platform/scene3d/Texture.h"

namespace platform {

namespace {

// The zero defaults fail the range checks below, so a number left unset is refused instead of
// giving a clip without length or size.
struct VideoClipFile {
    std::string media;
    double frameRate = 0;
    int frameCount = 0;
    int width = 0;
    int height = 0;

    static void describe(Describer<VideoClipFile>& d) {
        d.field("media", &VideoClipFile::media)
            .field("frameRate", &VideoClipFile::frameRate)
            .field("frameCount", &VideoClipFile::frameCount)
            .field("width", &VideoClipFile::width)
            .field("height", &VideoClipFile::height);
    }
};

[[maybe_unused]] const bool registered = [] {
    AssetLoaders::registerLoader<VideoClip>(loadVideoClipAsset);
    return true;
}();

} // namespace

std::shared_ptr<const VideoClip> loadVideoClipAsset(const std::filesystem::path& file, std::string& error) {
    if (file.extension() != ".json") {
        error = file.string() + ": a video clip is named by its .json description";
        return nullptr;
    }
    AssetFileReader reader(file);
    VideoClipFile description;
    if (!reader.read(description)) {
        error = reader.errorText();
        return nullptr;
    }
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(description.frameRate > 0 && description.frameRate <= 1000) || description.frameCount <= 0) {
        error = file.string() + ": a clip needs a frameRate of up to 1000 and at least one frame";
        return nullptr;
    }
    if (description.width <= 0 || description.height <= 0 || description.width > Texture::kMaxSize ||
        description.height > Texture::kMaxSize) {
        error = file.string() + ": width and height must be 1 to " + std::to_string(Texture::kMaxSize);
        return nullptr;
    }
    // An empty media is let through: the null decoder needs no file, and MediaVideoDecoder logs it
    // when the clip is presented.
    if (!description.media.empty() && !AssetPaths::isSafeRelative(description.media)) {
        error = file.string() + ": media must be a path inside the asset folders";
        return nullptr;
    }
    auto clip = std::make_shared<VideoClip>();
    clip->media = description.media;
    clip->frameRate = description.frameRate;
    clip->frameCount = description.frameCount;
    clip->width = description.width;
    clip->height = description.height;
    return clip;
}

} // namespace platform
