/*
 * Loads textures and sprites from files written into an AssetFolder and checks both the accepted
 * data and the refusals. A tiny PNG made with stb_image_write serves as the known picture, and
 * sprites either take it whole or cut a rectangle from it. A refusal has to give a null asset
 * together with an error text.
 */
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include "AssetFolder.h"
#include "platform/scene3d/Sprite.h"
#include "platform/scene3d/Texture.h"

using namespace platform;

namespace {

// The type T selects the loader through typeid, and the static cast relies on that loader
// returning a T. A null result stays null through the cast.
template <class T>
std::shared_ptr<const T> loadAsset(const std::string& path, std::string& error) {
    return std::static_pointer_cast<const T>(AssetLoaders::load(typeid(T), path, error));
}

// A 2x1 picture: a red pixel, then a half-transparent blue one.
void writeTwoPixelPng(const AssetFolder& assets, const std::string& relative) {
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 0, 255, 128};
    // Writing an empty file first creates the parent folders, which stbi_write_png does not do;
    // the PNG then replaces it. The last argument, 8, is the row stride: 2 pixels of 4 bytes.
    const auto path = assets.write(relative, "");
    ASSERT_NE(stbi_write_png(path.c_str(), 2, 1, 4, pixels, 8), 0);
}

} // namespace

TEST(TextureAsset, DecodesPngPixelsTopRowFirst) {
    AssetFolder assets;
    writeTwoPixelPng(assets, "textures/two.png");
    std::string error;
    auto texture = loadAsset<Texture>("textures/two.png", error);
    ASSERT_NE(texture, nullptr) << error;
    EXPECT_EQ(texture->width(), 2);
    EXPECT_EQ(texture->height(), 1);
    EXPECT_FALSE(texture->isRenderTarget());
    const std::vector<std::uint8_t> expected{255, 0, 0, 255, 0, 0, 255, 128};
    EXPECT_EQ(std::vector<std::uint8_t>(texture->pixels().begin(), texture->pixels().end()), expected);
}

TEST(TextureAsset, RefusesWhatItCannotUse) {
    AssetFolder assets;
    assets.write("textures/garbage.png", "not a picture");
    assets.write("textures/huge.json", R"({"renderTarget": {"width": 100000, "height": 2}})");
    assets.write("textures/picture.bmp", "BM");
    for (const char* path : {"textures/garbage.png", "textures/huge.json", "textures/picture.bmp"}) {
        std::string error;
        EXPECT_EQ(loadAsset<Texture>(path, error), nullptr) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    // A 2x2 picture at 4 bytes per pixel needs 16 bytes, so 3 are refused.
    EXPECT_EQ(Texture::fromPixels("short", 2, 2, std::vector<std::uint8_t>(3)), nullptr);
}

TEST(SpriteAsset, WholePictureOrACutOutWithBorders) {
    AssetFolder assets;
    writeTwoPixelPng(assets, "sprites/two.png");
    assets.write("sprites/left.json",
                 R"({"texture": "sprites/two.png", "rect": [0, 0, 1, 1], "pixelsPerUnit": 50})");
    // The rectangle is x, y, width, height: starting at 1 and 2 wide, it would end at 3 in a
    // picture 2 wide. In the next file the first and third borders add up to 3, also more than the
    // width.
    assets.write("sprites/outside.json", R"({"texture": "sprites/two.png", "rect": [1, 0, 2, 1]})");
    assets.write("sprites/fat-border.json", R"({"texture": "sprites/two.png", "border": [2, 0, 1, 0]})");

    std::string error;
    auto whole = loadAsset<Sprite>("sprites/two.png", error);
    ASSERT_NE(whole, nullptr) << error;
    EXPECT_EQ(whole->rect, (std::array<float, 4>{0, 0, 2, 1}));

    auto left = loadAsset<Sprite>("sprites/left.json", error);
    ASSERT_NE(left, nullptr) << error;
    EXPECT_EQ(left->rect, (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_EQ(left->pixelsPerUnit, 50.0f);

    for (const char* bad : {"sprites/outside.json", "sprites/fat-border.json"}) {
        // Without clearing, text left by the previous file would satisfy the check for an error
        // message.
        error.clear();
        EXPECT_EQ(loadAsset<Sprite>(bad, error), nullptr) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}
