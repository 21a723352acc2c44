#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "platform/render/UiLayer.h"

namespace platform::gfx::gl {

struct Glyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // in the atlas
    int width = 0;
    int height = 0;
    int bearingX = 0;  // left edge from the pen
    int bearingY = 0;  // top edge above the baseline
    float advance = 0.0f;
    bool missing = false;  // the font has no glyph: the box is shown
};

struct FontMetrics {
    float ascent = 0.0f;
    float lineHeight = 0.0f;
};

// The CJK font (found through fontconfig) rasterised by FreeType into one R8 texture, glyph
// by glyph as texts need them. When the atlas is full it starts over, and the glyphs of the
// frame are rasterised again. Without a usable font every lookup comes back empty and the
// reason is logged once.
class GlyphAtlas {
public:
    GlyphAtlas();
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    bool available() const { return library_ != nullptr && !fontPath_.empty(); }
    const std::string& fontPath() const { return fontPath_; }
    std::optional<Glyph> glyph(FontFace face, int pixelSize, char32_t codePoint);
    std::optional<FontMetrics> metrics(FontFace face, int pixelSize);
    GLuint texture() const { return texture_; }
    // True once since the last call if the atlas was cleared (cached glyphs went stale).
    bool takeReset();

private:
    void* faceAt(FontFace face, int pixelSize);
    bool place(int width, int height, int& x, int& y);
    void clear();

    void* library_ = nullptr;  // FT_Library
    std::string fontPath_;
    std::array<int, 3> faceIndex_{2, 3, 0};
    std::array<void*, 3> faces_{nullptr, nullptr, nullptr};  // FT_Face per FontFace
    std::map<std::tuple<int, int, char32_t>, Glyph> glyphs_;
    GLuint texture_ = 0;
    int shelfX_ = 0;
    int shelfY_ = 0;
    int shelfHeight_ = 0;
    bool reset_ = false;
};

} // namespace platform::gfx::gl
