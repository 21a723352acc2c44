/*
 * Finds one font file, then rasterises glyphs on demand into a shared texture and remembers where
 * each one went. A lookup is answered from the cache or goes through the sized face, FreeType, the
 * shelf packer and a texture upload, in that order. Cache and shelf position describe the same
 * texture, so they are reset together. A lookup that finds no room can trigger that reset, so
 * texture coordinates obtained earlier must be dropped once takeReset reports it. A GL context
 * must be current for construction, glyph lookups and destruction.
 */
#include "platform/render/gl/GlyphAtlas.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

#include "platform/core/Log.h"

namespace platform::gfx::gl {

namespace {

// Side of the square texture in texels. At one byte each, 2048 x 2048 takes 4 MiB.
constexpr int kAtlasSize = 2048;
// Free texels to the right of and below each glyph. Linear filtering blends neighbouring texels,
// so touching glyphs would bleed into each other.
constexpr int kPadding = 1;

// The header holds FreeType handles as void pointers and so needs no FreeType include; these casts
// restore the types.
FT_Library asLibrary(void* p) { return static_cast<FT_Library>(p); }
FT_Face asFace(void* p) { return static_cast<FT_Face>(p); }

// Indices follow the order of kFamilies and are later picked by FontFace value. A default stays in
// place for a region whose own match is not accepted.
struct CjkFont {
    std::string path;
    std::array<int, 3> faceIndex{2, 3, 0};
};

// Asks fontconfig for Noto Sans CJK; each region's face index comes from its own match.
std::optional<CjkFont> findCjkFont() {
    if (FcInit() == FcFalse) {
        return std::nullopt;
    }
    static constexpr std::array<const char*, 3> kFamilies{"Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans CJK JP"};
    CjkFont font;
    for (std::size_t i = 0; i < kFamilies.size(); ++i) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamilies[i]));
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>("Regular"));
        // Both substitutions have to run before FcFontMatch, which expects a completed pattern.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        const bool exact = match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                           std::string_view(reinterpret_cast<const char*>(family)) == kFamilies[i] &&
                           FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                           FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch;
        // The first accepted match fixes the file. Later regions count only if they lie in that
        // same file, because one path serves all faces.
        if (exact && (font.path.empty() || font.path == reinterpret_cast<const char*>(file))) {
            // The string belongs to the match, so it is copied before the match is destroyed
            // below.
            font.path = reinterpret_cast<const char*>(file);
            font.faceIndex[i] = index;
        }
        if (match != nullptr) {
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    if (font.path.empty()) {
        return std::nullopt;
    }
    return font;
}

} // namespace

GlyphAtlas::GlyphAtlas() {
    const std::optional<CjkFont> font = findCjkFont();
    FT_Library library = nullptr;
    if (!font) {
        logLine("render: no CJK font (install fonts-noto-cjk); texts are not drawn");
    } else if (FT_Init_FreeType(&library) != 0) {
        logLine("render: FreeType failed to start; texts are not drawn");
    } else {
        library_ = library;
        fontPath_ = font->path;
        faceIndex_ = font->faceIndex;
    }
    // The texture is created even without a font, so texture() has a valid name to return while
    // available() is false.
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    const std::vector<std::uint8_t> blank(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, blank.data());
    // The default minifying filter expects mipmaps. This texture has only level 0 and would be
    // incomplete without this setting.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Faces go before the library: FT_Done_FreeType releases any faces still open, and closing them
// afterwards would free them twice.
GlyphAtlas::~GlyphAtlas() {
    for (void* face : faces_) {
        if (face != nullptr) {
            FT_Done_Face(asFace(face));
        }
    }
    if (library_ != nullptr) {
        FT_Done_FreeType(asLibrary(library_));
    }
    glDeleteTextures(1, &texture_);
}

// Opens a face on first use and sets its size on every call, because one face object serves all
// pixel sizes. The handle keeps the requested size only until the next call for that face.
void* GlyphAtlas::faceAt(FontFace face, int pixelSize) {
    if (!available()) {
        return nullptr;
    }
    const auto slot = static_cast<std::size_t>(face);
    if (faces_[slot] == nullptr) {
        FT_Face opened = nullptr;
        if (FT_New_Face(asLibrary(library_), fontPath_.c_str(), faceIndex_[slot], &opened) != 0) {
            logLine("render: cannot open face " + std::to_string(faceIndex_[slot]) + " of " + fontPath_);
            // An empty path turns available() false, so later calls return early instead of
            // retrying and logging again. The message above needs the path, so it comes first.
            fontPath_.clear();
            return nullptr;
        }
        faces_[slot] = opened;
    }
    FT_Set_Pixel_Sizes(asFace(faces_[slot]), 0, static_cast<FT_UInt>(pixelSize));
    return faces_[slot];
}

std::optional<FontMetrics> GlyphAtlas::metrics(FontFace face, int pixelSize) {
    void* handle = faceAt(face, pixelSize);
    if (handle == nullptr) {
        return std::nullopt;
    }
    // FreeType gives these in 1/64 pixel: 1408 means 22 pixels.
    const FT_Size_Metrics& m = asFace(handle)->size->metrics;
    return FontMetrics{static_cast<float>(m.ascender) / 64.0f, static_cast<float>(m.height) / 64.0f};
}

// Cached entries and packing position go together, since an entry kept past the rewind would point
// at space handed to another glyph. The flag stays set until takeReset reads it.
void GlyphAtlas::clear() {
    glyphs_.clear();
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    reset_ = true;
}

bool GlyphAtlas::takeReset() {
    const bool was = reset_;
    reset_ = false;
    return was;
}

// Shelf packing: left to right, a new shelf when the row is full.
bool GlyphAtlas::place(int width, int height, int& x, int& y) {
    // Too big even for an empty atlas, so it is refused before the shelf moves. The largest side
    // that fits is 2047.
    if (width + kPadding > kAtlasSize || height + kPadding > kAtlasSize) {
        return false;
    }
    // With shelfX_ at 2040, a glyph 20 wide would need 2061 texels, so a new shelf starts; if the
    // old one was 24 high at y = 0, the new one begins at 25.
    if (shelfX_ + width + kPadding > kAtlasSize) {
        shelfY_ += shelfHeight_ + kPadding;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + height + kPadding > kAtlasSize) {
        return false;
    }
    x = shelfX_;
    y = shelfY_;
    shelfX_ += width + kPadding;
    // A shelf is as high as its tallest glyph so far, which decides where the next one starts.
    shelfHeight_ = std::max(shelfHeight_, height);
    return true;
}

// The key includes the pixel size because each size has its own bitmap. Failed lookups are not
// cached, so they are tried again on the next call.
std::optional<Glyph> GlyphAtlas::glyph(FontFace face, int pixelSize, char32_t codePoint) {
    const auto key = std::make_tuple(static_cast<int>(face), pixelSize, codePoint);
    if (const auto it = glyphs_.find(key); it != glyphs_.end()) {
        return it->second;
    }
    void* handle = faceAt(face, pixelSize);
    if (handle == nullptr) {
        return std::nullopt;
    }
    FT_Face ftFace = asFace(handle);
    const FT_UInt index = FT_Get_Char_Index(ftFace, codePoint);
    if (FT_Load_Glyph(ftFace, index, FT_LOAD_RENDER) != 0) {
        return std::nullopt;
    }
    const FT_GlyphSlot slot = ftFace->glyph;
    Glyph glyph;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.height = static_cast<int>(slot->bitmap.rows);
    glyph.bearingX = slot->bitmap_left;
    glyph.bearingY = slot->bitmap_top;
    glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
    // Index 0 is the font's own missing-glyph shape. It is loaded, packed and cached like any
    // other, only flagged.
    glyph.missing = index == 0;
    // Blank glyphs such as a space have no bitmap: they take no atlas room and keep zero
    // coordinates, but are still cached for their advance.
    if (glyph.width > 0 && glyph.height > 0) {
        int x = 0;
        int y = 0;
        if (!place(glyph.width, glyph.height, x, y)) {
            clear();
            // After the clear the atlas is empty, so a second refusal means the glyph can never
            // fit.
            if (!place(glyph.width, glyph.height, x, y)) {
                return std::nullopt;
            }
        }
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // FreeType pads its rows to its own pitch: upload row by row.
        for (int row = 0; row < glyph.height; ++row) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + row, glyph.width, 1, GL_RED, GL_UNSIGNED_BYTE,
                            slot->bitmap.buffer + static_cast<std::ptrdiff_t>(row) * slot->bitmap.pitch);
        }
        // Atlas row 0 holds the glyph's top row, so v grows downwards here.
        glyph.u0 = static_cast<float>(x) / kAtlasSize;
        glyph.v0 = static_cast<float>(y) / kAtlasSize;
        // The far edges lie just past the last texel: x = 512 and width 32 give u0 = 0.25 and u1 =
        // 544 / 2048 = 0.265625.
        glyph.u1 = static_cast<float>(x + glyph.width) / kAtlasSize;
        glyph.v1 = static_cast<float>(y + glyph.height) / kAtlasSize;
    }
    // Stored only after a possible clear, so the entry belongs to the current packing.
    glyphs_.emplace(key, glyph);
    return glyph;
}

} // namespace platform::gfx::gl
