/*
 * Checks that the null renderer refuses bad pixel writes and records only the accepted ones.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/render/NullRenderer.h"

namespace platform::gfx {
namespace {

TEST(NullRendererTest, CountsPixelWritesThatTheGlRendererWouldTake) {
    NullRenderer renderer;
    const TextureId texture = renderer.createRenderTexture(4, 4);
    // 24 bytes, enough for 2 x 3 pixels of four bytes; 3 x 3 would need 36.
    const std::vector<std::uint8_t> pixels(2 * 3 * 4, 0);
    EXPECT_TRUE(renderer.writeTexturePixels(texture, 2, 3, pixels));
    EXPECT_FALSE(renderer.writeTexturePixels(texture, 3, 3, pixels)) << "too few bytes";
    EXPECT_FALSE(renderer.writeTexturePixels(kNoTexture, 2, 3, pixels));
    EXPECT_FALSE(renderer.writeTexturePixels(texture + 100, 2, 3, pixels)) << "never handed out";
    // The three refused writes neither raise the count nor replace the last recorded write.
    EXPECT_EQ(renderer.pixelWrites(), 1u);
    EXPECT_EQ(renderer.lastPixelWrite().texture, texture);
    EXPECT_EQ(renderer.lastPixelWrite().width, 2);
    EXPECT_EQ(renderer.lastPixelWrite().height, 3);
}

} // namespace
} // namespace platform::gfx
