/*
 * Draws UI canvases with images and text over black and checks where pixels light up. uiStage
 * makes a frame with one canvas, elements gives access to its list, and the text tests go through
 * drawText, then compare amounts of ink instead of exact glyph shapes.
 */
#include <gtest/gtest.h>

#include "OffscreenRenderer.h"

namespace platform::gfx::test {
namespace {

// With the default 64 x 64 reference size, one canvas unit is one pixel of a 64 x 64 output.
RenderFrame uiStage(Vec2 referenceSize = {64, 64}) {
    RenderFrame frame;
    frame.camera.clearMode = ClearMode::SolidColor;
    frame.camera.backgroundColor = {0, 0, 0, 1};
    UiCanvas canvas;
    canvas.referenceSize = referenceSize;
    frame.ui.canvases.push_back(canvas);
    return frame;
}

// Refers into the frame's first canvas, so the result is valid only while that canvas stays in
// place.
std::vector<UiElement>& elements(RenderFrame& frame) { return frame.ui.canvases[0].elements; }

using UiImageTest = OffscreenRendererTest;

TEST_F(UiImageTest, FilledImagesAreCutAtTheirFillAmount) {
    struct Case {
        const char* name;
        FillMethod method;
        int origin;
        float amount;
        std::vector<std::pair<int, int>> filled;  // pixels, from the top-left
        std::vector<std::pair<int, int>> empty;
    };
    // A quarter of 64 is 16 pixels: from the left columns 0 to 15 are filled, from the right
    // columns 48 to 63, and samples sit just to either side of the edge. A quarter turn clockwise
    // from the top covers the top-right quadrant.
    const Case cases[] = {
        {"horizontal from the left", FillMethod::Horizontal, 0, 0.25f, {{2, 32}, {14, 32}}, {{18, 32}, {60, 32}}},
        {"horizontal from the right", FillMethod::Horizontal, 1, 0.25f, {{50, 32}, {62, 32}}, {{45, 32}, {4, 32}}},
        {"vertical from the bottom", FillMethod::Vertical, 0, 0.5f, {{32, 34}, {32, 62}}, {{32, 30}, {32, 2}}},
        {"radial from the top, clockwise", FillMethod::Radial360, 2, 0.25f, {{48, 16}}, {{16, 16}, {48, 48}, {16, 48}}},
        {"radial three quarters", FillMethod::Radial360, 2, 0.75f, {{48, 16}, {48, 48}, {16, 48}}, {{16, 16}}},
        {"nothing filled", FillMethod::Horizontal, 0, 0.0f, {}, {{1, 32}, {32, 32}}},
    };
    for (const Case& c : cases) {
        RenderFrame frame = uiStage();
        UiImage image;
        image.rect = {0, 0, 64, 64};
        image.type = ImageType::Filled;
        image.fillMethod = c.method;
        image.fillOrigin = c.origin;
        image.fillAmount = c.amount;
        elements(frame).push_back(image);
        const Image picture = draw(frame);
        for (const auto& [x, y] : c.filled) {
            EXPECT_GT(brightness(picture.pixel(x, y)), 0.9f) << c.name << " at " << x << "," << y;
        }
        for (const auto& [x, y] : c.empty) {
            EXPECT_LT(brightness(picture.pixel(x, y)), 0.1f) << c.name << " at " << x << "," << y;
        }
    }
}

TEST_F(UiImageTest, SlicedImagesKeepTheirBordersAndCanvasesScaleToTheOutput) {
    // 16 x 16 texels: a four-texel red frame around green.
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool frame = x < 4 || y < 4 || x >= 12 || y >= 12;
            texels.insert(texels.end(), {static_cast<std::uint8_t>(frame ? 255 : 0), static_cast<std::uint8_t>(frame ? 0 : 255), 0, 255});
        }
    }
    const TextureId texture = renderer->createTexture(16, 16, texels);
    RenderFrame frame = uiStage();
    UiImage image;
    image.rect = {0, 0, 64, 64};
    image.texture = texture;
    image.type = ImageType::Sliced;
    // Four units of border stay 4 pixels wide, so column 10 is already green. Plain stretching by
    // 64 / 16 = 4 would widen the frame to 16 pixels.
    image.border[0] = image.border[1] = image.border[2] = image.border[3] = 4.0f;
    elements(frame).push_back(image);
    Image picture = draw(frame);
    EXPECT_GT(picture.pixel(1, 32).r, 0.9f);
    EXPECT_GT(picture.pixel(10, 32).g, 0.9f);  // stretched, the frame would still be red here
    EXPECT_GT(picture.pixel(32, 32).g, 0.9f);

    // A 32-unit canvas on a 64-pixel output doubles everything; half opacity blends.
    frame = uiStage({32, 32});
    UiImage square;
    // Canvas y runs upwards while image rows run down. Doubled, the square covers columns 0 to 15
    // and rows 48 to 63, so column 14 is inside and column 18 outside.
    square.rect = {0, 0, 8, 8};
    square.color = {1, 1, 1, 0.5f};
    elements(frame).push_back(square);
    picture = draw(frame);
    EXPECT_NEAR(brightness(picture.pixel(14, 50)), 0.5f, 0.02f);
    EXPECT_LT(brightness(picture.pixel(18, 50)), 0.01f);
}

class TextImageTest : public OffscreenRendererTest {
protected:
    // The canvas is as wide as the output, so the text is not scaled, and the label fills it so
    // that alignment is relative to the whole image.
    Image drawText(const std::string& text, FontFace face, TextAlignX alignX = TextAlignX::Center, int width = 64) {
        RenderFrame frame = uiStage({static_cast<float>(width), 64});
        UiText label;
        label.text = text;
        label.rect = {0, 0, static_cast<float>(width), 64};
        label.fontSize = 48;
        label.face = face;
        label.alignX = alignX;
        label.alignY = TextAlignY::Middle;
        elements(frame).push_back(label);
        return draw(frame, width, 64);
    }
    // Counts pixels whose red value is over half. One channel is enough for light text on black.
    static int ink(const Image& image) {
        int count = 0;
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            count += image.rgba[i] > 128 ? 1 : 0;
        }
        return count;
    }
    // Counts pixels that are ink in one image and not in the other. Both must have the same size,
    // since the first one's length indexes the second.
    static int difference(const Image& a, const Image& b) {
        int count = 0;
        for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
            count += (a.rgba[i] > 128) != (b.rgba[i] > 128) ? 1 : 0;
        }
        return count;
    }
};

TEST_F(TextImageTest, ChineseJapaneseAndLatinDrawRealGlyphsNotBoxes) {
    const Image box = drawText("\U0010FFFD", FontFace::SimplifiedChinese);  // no font has this one
    ASSERT_EQ(renderer->lastFrameStats().missingGlyphs, 1u);
    // An empty reference would make every glyph look different from the box, so its ink is checked
    // first.
    ASSERT_GT(ink(box), 50);
    const std::pair<const char*, FontFace> samples[] = {
        {"简", FontFace::SimplifiedChinese}, {"体", FontFace::SimplifiedChinese},
        {"繁", FontFace::TraditionalChinese}, {"體", FontFace::TraditionalChinese},
        {"語", FontFace::Japanese}, {"テ", FontFace::Japanese}, {"キ", FontFace::Japanese},
        {"A", FontFace::SimplifiedChinese}, {"g", FontFace::Japanese},
    };
    for (const auto& [text, face] : samples) {
        const Image glyph = drawText(text, face);
        // Read straight after drawText, because the next draw replaces the counters.
        EXPECT_EQ(renderer->lastFrameStats().missingGlyphs, 0u) << text;
        EXPECT_GT(ink(glyph), 30) << text;
        EXPECT_GT(difference(glyph, box), 100) << text << " looks like the missing-glyph box";
    }
    // One face has to cover all the scripts in a line, and the wide left-aligned canvas gives it
    // room.
    drawText("简体中文 繁體中文 日本語テキスト Latin", FontFace::SimplifiedChinese, TextAlignX::Left, 1024);
    EXPECT_EQ(renderer->lastFrameStats().missingGlyphs, 0u);
}

TEST_F(TextImageTest, FacesGiveRegionalFormsAndAlignmentPlacesTheLine) {
    // 直 is drawn differently in Simplified Chinese and Japanese.
    EXPECT_GT(difference(drawText("直", FontFace::SimplifiedChinese), drawText("直", FontFace::Japanese)), 20);

    // Returns the ink in the left half and then in the right. In a 256-pixel image column 127
    // still counts as left.
    const auto inkLeftOfCentre = [&](const Image& image) {
        int left = 0;
        int right = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                (x < image.width / 2 ? left : right) += image.pixel(x, y).r > 0.5f ? 1 : 0;
            }
        }
        return std::pair{left, right};
    };
    const auto [leftInk, leftEmpty] = inkLeftOfCentre(drawText("Ab", FontFace::SimplifiedChinese, TextAlignX::Left, 256));
    // The left half comes first in the pair, so for right-aligned text the first value is the
    // empty side.
    const auto [rightEmpty, rightInk] = inkLeftOfCentre(drawText("Ab", FontFace::SimplifiedChinese, TextAlignX::Right, 256));
    EXPECT_GT(leftInk, 50);
    EXPECT_EQ(leftEmpty, 0);
    EXPECT_GT(rightInk, 50);
    EXPECT_EQ(rightEmpty, 0);
}

} // namespace
} // namespace platform::gfx::test
