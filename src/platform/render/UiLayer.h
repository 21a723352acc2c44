#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/render/RenderTypes.h"

namespace platform::gfx {

// Canvas units: origin at the bottom-left of the screen, y up.
struct UiRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 100.0f;
    float height = 100.0f;
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

// One image or raw image. `color` already carries the group opacity.
struct UiImage {
    UiRect rect;
    TextureId texture = kNoTexture;  // none draws a plain colour
    Color color;
    ImageType type = ImageType::Simple;
    // Sliced: the unstretched borders, left, bottom, right, top, in texture pixels.
    float border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Sliced and tiled: texture pixels per canvas unit.
    float pixelsPerUnit = 1.0f;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal 0 left, 1 right; vertical 0 bottom, 1 top; radial 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1.0f;  // 0..1, filled images only
    // The part of the texture shown (raw images); u, v, width, height with v up.
    UiRect uv{0.0f, 0.0f, 1.0f, 1.0f};
};

enum class TextAlignX { Left, Center, Right };
enum class TextAlignY { Top, Middle, Bottom };
// The regional glyph forms of the CJK font.
enum class FontFace { SimplifiedChinese, TraditionalChinese, Japanese };

struct UiText {
    std::string text;  // UTF-8; "\n" breaks lines
    UiRect rect;
    float fontSize = 24.0f;  // canvas units
    Color color;             // already carries the group opacity
    TextAlignX alignX = TextAlignX::Left;
    TextAlignY alignY = TextAlignY::Top;
    FontFace face = FontFace::SimplifiedChinese;
    bool wrap = true;  // break lines at the rect's width
    float lineSpacing = 1.0f;
};

using UiElement = std::variant<UiImage, UiText>;

// A canvas scaled to the output: one canvas unit is `canvasScale(...)` pixels, blending
// between matching the reference width (0) and height (1) in log space.
struct UiCanvas {
    Vec2 referenceSize{1920.0f, 1080.0f};
    float matchWidthOrHeight = 0.5f;
    std::vector<UiElement> elements;  // drawn in order, later on top
};

float canvasScale(const UiCanvas& canvas, int outputWidth, int outputHeight);
// The canvas in canvas units for that output (what a full-screen rect spans).
Vec2 canvasSize(const UiCanvas& canvas, int outputWidth, int outputHeight);

struct UiLayer {
    std::vector<UiCanvas> canvases;  // drawn in order over the 3D scene
};

} // namespace platform::gfx
