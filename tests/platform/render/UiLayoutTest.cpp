/*
 * Checks the text and geometry maths of the UI without a window or GPU. Byte strings go through
 * the UTF-8 decoder, and code points through the line breaker with a fixed-width glyph callback,
 * so pen positions can be worked out by hand. Canvas scaling and sliced images are checked the
 * same way from plain numbers. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/UiLayer.h"
#include "platform/render/gl/TextLayout.h"
#include "platform/render/gl/UiGeometry.h"

namespace platform::gfx::gl {
namespace {

TEST(Utf8Test, DecodesAndReplacesMalformedSequences) {
    EXPECT_EQ(decodeUtf8("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), U"a\u00E9\u4E2D\U0001F600");
    // Each rejected byte gives its own U+FFFD, so two leftover bytes of a three-byte sequence
    // become two marks.
    EXPECT_EQ(decodeUtf8("\xE4\xB8"), U"\uFFFD\uFFFD");        // cut short
    // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
    // \xAF escape.
    EXPECT_EQ(decodeUtf8("\xC0\xAF" "b"), U"\uFFFD\uFFFDb");    // overlong
    EXPECT_EQ(decodeUtf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD"); // a surrogate
    EXPECT_EQ(decodeUtf8("\xFF"), U"\uFFFD");
}

// Every glyph 10 pixels wide.
std::vector<PlacedGlyph> layout(const std::u32string& text, float width, TextAlignX x = TextAlignX::Left,
                                TextAlignY y = TextAlignY::Top) {
    // The box is 100 high with y pointing up. A baseline lies 8 below its line's top and lines are
    // 12 apart, so top-aligned baselines are 92, then 80.
    return layoutText(text, width, 100.0f, 8.0f, 12.0f, x, y, true, [](char32_t) { return GlyphMetrics{10.0f}; });
}

TEST(TextLayoutTest, WrapsLatinAtSpacesAndCjkAtAnyGlyph) {
    // "ab c" just fills 40, but 'd' would reach 50, so the whole word "cd" moves down.
    const auto latin = layout(U"ab cd", 40.0f);
    ASSERT_EQ(latin.size(), 4u);  // the breaking space is dropped
    EXPECT_EQ(latin[2].codePoint, U'c');
    EXPECT_FLOAT_EQ(latin[2].penX, 0.0f);
    EXPECT_FLOAT_EQ(latin[2].baseline, latin[0].baseline - 12.0f);

    const auto cjk = layout(U"中文字体", 30.0f);
    ASSERT_EQ(cjk.size(), 4u);
    EXPECT_FLOAT_EQ(cjk[3].penX, 0.0f);
    EXPECT_FLOAT_EQ(cjk[2].penX, 20.0f);

    const auto broken = layout(U"a\nb", 100.0f);
    EXPECT_FLOAT_EQ(broken[1].penX, 0.0f);
    EXPECT_FLOAT_EQ(broken[1].baseline, 100.0f - 8.0f - 12.0f);
}

TEST(TextLayoutTest, AlignsLinesInTheBox) {
    EXPECT_FLOAT_EQ(layout(U"ab", 100.0f, TextAlignX::Center)[0].penX, 40.0f);
    EXPECT_FLOAT_EQ(layout(U"ab", 100.0f, TextAlignX::Right)[0].penX, 80.0f);
    EXPECT_FLOAT_EQ(layout(U"ab", 100.0f, TextAlignX::Left, TextAlignY::Bottom)[0].baseline, 12.0f - 8.0f);
    // One line of 12 centred in 100 has its top at 50 + 6 = 56.
    EXPECT_FLOAT_EQ(layout(U"ab", 100.0f, TextAlignX::Left, TextAlignY::Middle)[0].baseline, 56.0f - 8.0f);
}

TEST(CanvasScaleTest, BlendsWidthAndHeightMatching) {
    UiCanvas canvas;
    canvas.referenceSize = {1920, 1080};
    canvas.matchWidthOrHeight = 0.0f;
    EXPECT_FLOAT_EQ(canvasScale(canvas, 960, 1080), 0.5f);
    canvas.matchWidthOrHeight = 1.0f;
    EXPECT_FLOAT_EQ(canvasScale(canvas, 960, 1080), 1.0f);
    canvas.matchWidthOrHeight = 0.5f;
    // The blend is geometric: sqrt(0.5 * 1) is about 0.707, where a plain average would give 0.75.
    EXPECT_NEAR(canvasScale(canvas, 960, 1080), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(canvasSize(canvas, 960, 1080).y, 1080.0f / std::sqrt(0.5f), 1e-2f);
    EXPECT_FLOAT_EQ(canvasScale(canvas, 0, 0), 1.0f);
}

TEST(UiGeometryTest, SlicedBordersStayFixedAndShrinkTogetherWhenTooWide) {
    UiImage image;
    image.type = ImageType::Sliced;
    image.rect = {0, 0, 100, 50};
    image.border[0] = image.border[1] = image.border[2] = image.border[3] = 10.0f;
    UiMesh mesh = buildImageMesh(image, 1.0f, {40, 40});
    ASSERT_EQ(mesh.vertices.size(), 9u * 4u);
    EXPECT_FLOAT_EQ(mesh.vertices[1].x, 10.0f);  // the bottom-left corner piece
    // A border of 10 texels in a 40-wide texture ends at u = 10 / 40.
    EXPECT_FLOAT_EQ(mesh.vertices[1].u, 0.25f);

    image.rect.width = 10.0f;  // borders of 10 + 10 in a width of 10: 5 each, no middle column
    mesh = buildImageMesh(image, 1.0f, {40, 40});
    EXPECT_EQ(mesh.vertices.size(), 6u * 4u);
    EXPECT_FLOAT_EQ(mesh.vertices[1].x, 5.0f);
}

} // namespace
} // namespace platform::gfx::gl
