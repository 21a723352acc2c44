/*
 * Turns asset files into shared, read-only sprites. loadSpriteAsset chooses by file extension: a
 * picture is decoded and shown whole, while a description goes through loadSpriteFile, which reads
 * it, starts from the whole texture, applies the given numbers and checks the result. Both routes
 * pass through Sprite::whole, and a failure comes back as null with the reason in the error
 * string.
 */
#include "platform/scene3d/Sprite.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/scene3d/AssetFileReader.h"

namespace platform {

namespace {

struct SpriteFile {
    Asset<Texture> texture;
    std::vector<float> rect;
    std::vector<float> border;
    float pixelsPerUnit = 100.0f;

    static void describe(Describer<SpriteFile>& d) {
        d.field("texture", &SpriteFile::texture)
            .field("rect", &SpriteFile::rect)
            .field("border", &SpriteFile::border)
            .field("pixelsPerUnit", &SpriteFile::pixelsPerUnit);
    }
};

// Rects must lie inside the texture; borders must fit inside the rect.
std::string checkGeometry(const Sprite& sprite) {
    // The texture must be non-null here, which loadSpriteFile ensures before calling.
    const auto& [x, y, w, h] = sprite.rect;
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > static_cast<float>(sprite.texture->width()) ||
        y + h > static_cast<float>(sprite.texture->height())) {
        return "rect must lie inside the texture";
    }
    const auto& [left, bottom, right, top] = sprite.border;
    // Opposite edges may meet but not overlap: in a rect 10 wide, 5 and 5 pass, leaving no middle,
    // while 6 and 5 add up to 11 and fail.
    if (left < 0 || bottom < 0 || right < 0 || top < 0 || left + right > w || bottom + top > h) {
        return "border must fit inside the rect";
    }
    if (sprite.pixelsPerUnit <= 0) {
        return "pixelsPerUnit must be above 0";
    }
    return {};
}

std::shared_ptr<const Sprite> loadSpriteFile(const std::filesystem::path& file, std::string& error) {
    AssetFileReader reader(file);
    SpriteFile description;
    if (!reader.read(description)) {
        error = reader.errorText();
        return nullptr;
    }
    if (!description.texture) {
        error = file.string() + ": texture: a sprite needs a texture";
        return nullptr;
    }
    // Starting from a copy of the whole-texture sprite gives the rect its default, so an empty
    // list below means the full picture and no border.
    auto sprite = std::make_shared<Sprite>(*Sprite::whole(description.texture.resource));
    sprite->pixelsPerUnit = description.pixelsPerUnit;
    for (auto [field, values, target] : {std::tuple{"rect", &description.rect, &sprite->rect},
                                         std::tuple{"border", &description.border, &sprite->border}}) {
        if (values->empty()) {
            continue;
        }
        // The copy below writes into a fixed array of four, so a longer list would overrun it and
        // a shorter one would leave a mix of given and default values.
        if (values->size() != 4) {
            error = file.string() + ": " + field + ": expected 4 numbers";
            return nullptr;
        }
        std::copy(values->begin(), values->end(), target->begin());
    }
    if (auto problem = checkGeometry(*sprite); !problem.empty()) {
        error = file.string() + ": " + problem;
        return nullptr;
    }
    return sprite;
}

[[maybe_unused]] const bool registered = [] {
    AssetLoaders::registerLoader<Sprite>(loadSpriteAsset);
    return true;
}();

} // namespace

std::shared_ptr<const Sprite> Sprite::whole(std::shared_ptr<const Texture> texture) {
    if (!texture) {
        return nullptr;
    }
    auto sprite = std::make_shared<Sprite>();
    // The size is read before the pointer is moved into the sprite; after the move, texture is
    // null.
    sprite->rect = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    sprite->texture = std::move(texture);
    return sprite;
}

std::shared_ptr<const Sprite> loadSpriteAsset(const std::filesystem::path& file, std::string& error) {
    const auto extension = file.extension().string();
    if (extension == ".png") {
        // A failed decode passes through whole() as null, with the error already filled in by
        // loadPngTexture.
        return Sprite::whole(loadPngTexture(file, error));
    }
    if (extension == ".json") {
        return loadSpriteFile(file, error);
    }
    error = file.string() + ": sprites are .png pictures or .json cut-outs";
    return nullptr;
}

} // namespace platform
