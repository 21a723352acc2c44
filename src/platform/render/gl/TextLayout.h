#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/UiLayer.h"

namespace platform::gfx::gl {

// Code points of UTF-8 text; each malformed sequence reads as one U+FFFD.
std::u32string decodeUtf8(std::string_view text);

struct GlyphMetrics {
    float advance = 0.0f;
};

struct PlacedGlyph {
    char32_t codePoint = 0;
    float penX = 0.0f;     // pixels from the rect's left edge
    float baseline = 0.0f; // pixels from the rect's bottom edge, y up
};

// Lays out `text` in a box of `width` x `height` pixels: explicit line breaks, wrapping at
// the width (after the last space on the line when there is one, else before the glyph
// that overflows, as CJK text wraps), then alignment. `ascent` and `lineHeight` in pixels.
std::vector<PlacedGlyph> layoutText(const std::u32string& text, float width, float height, float ascent,
                                    float lineHeight, TextAlignX alignX, TextAlignY alignY, bool wrap,
                                    const std::function<GlyphMetrics(char32_t)>& metrics);

} // namespace platform::gfx::gl
