/*
 * Turns UTF-8 into code points and places them as glyphs in a box. layoutText() first breaks the
 * text into lines with pen positions starting at 0, then shifts each line for alignment, since
 * both block height and line widths must be known by then. Glyph widths come solely from the
 * metrics callback.
 */
#include "platform/render/gl/TextLayout.h"

namespace platform::gfx::gl {

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // an invalid lead.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
        bool ok = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= kSmallest[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        out.push_back(ok ? cp : U'\uFFFD');
        // After a failure only one byte is skipped, so a valid character right behind a broken
        // lead is still read.
        i += ok ? static_cast<std::size_t>(length) : 1;
    }
    return out;
}

namespace {

struct Line {
    std::vector<PlacedGlyph> glyphs;
    float width = 0.0f;
};

} // namespace

std::vector<PlacedGlyph> layoutText(const std::u32string& text, float width, float height, float ascent,
                                    float lineHeight, TextAlignX alignX, TextAlignY alignY, bool wrap,
                                    const std::function<GlyphMetrics(char32_t)>& metrics) {
    // Starting with one line means a leading or trailing line break counts as an empty line in the
    // block height.
    std::vector<Line> lines(1);
    for (char32_t cp : text) {
        if (cp == U'\n') {
            lines.emplace_back();
            continue;
        }
        const float advance = metrics(cp).advance;
        Line* line = &lines.back();
        // A space never starts a new line but hangs past the edge, and a glyph wider than the box
        // still gets placed when its line is empty.
        if (wrap && !line->glyphs.empty() && line->width + advance > width && cp != U' ') {
            Line next;
            // Carry the word after the line's last space over, when the line has one.
            std::size_t space = line->glyphs.size();
            while (space > 0 && line->glyphs[space - 1].codePoint != U' ') {
                --space;
            }
            // With advances of 10 and width 40, "ab cd" breaks at d: space is 3 and shift 30, so c
            // moves to pen 0 on the next line, the first line keeps "ab" with width 20, and d
            // lands at pen 10.
            if (space > 0 && space < line->glyphs.size()) {
                const float shift = line->glyphs[space].penX;
                for (std::size_t k = space; k < line->glyphs.size(); ++k) {
                    PlacedGlyph moved = line->glyphs[k];
                    moved.penX -= shift;
                    next.glyphs.push_back(moved);
                }
                next.width = line->width - shift;
                line->glyphs.resize(space - 1);  // the space itself ends the line
                line->width = line->glyphs.empty() ? 0.0f : line->glyphs.back().penX + metrics(line->glyphs.back().codePoint).advance;
            }
            lines.push_back(std::move(next));
            // push_back may have moved the lines, so the pointer is fetched again.
            line = &lines.back();
        }
        line->glyphs.push_back({cp, line->width, 0.0f});
        line->width += advance;
    }

    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    float top = height;
    if (alignY == TextAlignY::Middle) {
        top = (height + blockHeight) * 0.5f;
    } else if (alignY == TextAlignY::Bottom) {
        top = blockHeight;
    }
    std::vector<PlacedGlyph> placed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // y runs up, so later lines sit lower. Height 100, two lines of 20 and ascent 15 give a
        // middle top of 70 and baselines at 55 and 35.
        const float baseline = top - ascent - lineHeight * static_cast<float>(i);
        float offset = 0.0f;
        if (alignX == TextAlignX::Center) {
            offset = (width - lines[i].width) * 0.5f;
        } else if (alignX == TextAlignX::Right) {
            offset = width - lines[i].width;
        }
        for (PlacedGlyph glyph : lines[i].glyphs) {
            glyph.penX += offset;
            glyph.baseline = baseline;
            placed.push_back(glyph);
        }
    }
    return placed;
}

} // namespace platform::gfx::gl
