/*
 * Draws a UI layer with one shader program and one dynamic mesh, giving each image or text its own
 * draw call. draw() sets the blend state and the shared uniforms, then walks canvases and elements
 * in order, so later ones cover earlier ones. Images take their triangles from buildImageMesh;
 * texts go through buildText, which fills a mesh with glyph quads from the atlas and may ask to be
 * run again.
 */
#include "platform/render/gl/UiRenderer.h"

#include <cmath>
#include <cstddef>

#include "platform/render/gl/Shaders.h"
#include "platform/render/gl/TextLayout.h"

namespace platform::gfx::gl {

namespace {

// The counts 2, 2, 4 and 2 cover the ten floats of UiVertex; a change to that struct or to the
// shader's inputs must be matched here.
constexpr DynamicMesh::Attribute kUiAttributes[] = {
    {0, 2, offsetof(UiVertex, x)},
    {1, 2, offsetof(UiVertex, u)},
    {2, 4, offsetof(UiVertex, r)},
    {3, 2, offsetof(UiVertex, localX)},
};

} // namespace

UiRenderer::UiRenderer(ShaderDialect dialect, const TextureStore& textures)
    : textures_(textures),
      program_(dialect, shaders::kUi.vertex, shaders::kUi.fragment),
      mesh_(sizeof(UiVertex), kUiAttributes) {}

void UiRenderer::drawMesh(const UiMesh& mesh, GLuint texture, bool alphaMask, FrameStats& stats) {
    if (mesh.indices.empty()) {
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Set for each mesh, since uniforms keep their values: a plain image after a radial one would
    // otherwise be cut too.
    program_.set("uAlphaMask", alphaMask ? 1 : 0);
    program_.set("uRadial", mesh.radial.enabled ? 1 : 0);
    program_.set("uFillAmount", mesh.radial.amount);
    program_.set("uFillStart", mesh.radial.startAngle);
    program_.set("uFillDirection", mesh.radial.direction);
    mesh_.draw(std::as_bytes(std::span(mesh.vertices)), mesh.indices);
    ++stats.drawCalls;
    stats.triangles += static_cast<std::uint32_t>(mesh.indices.size() / 3);
}

bool UiRenderer::buildText(const UiText& text, float scale, UiMesh& mesh, std::uint32_t& missing) {
    // The atlas is asked for whole pixel sizes: 18 units at scale 1.5 give 27, and a size that
    // rounds to 0 becomes 1.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(text.fontSize * scale)));
    const std::optional<FontMetrics> metrics = atlas_.metrics(text.face, pixelSize);
    if (!metrics) {
        return true;
    }
    const std::u32string codePoints = decodeUtf8(text.text);
    const float width = text.rect.width * scale;
    const float height = text.rect.height * scale;
    const auto glyphMetrics = [&](char32_t cp) {
        const std::optional<Glyph> glyph = atlas_.glyph(text.face, pixelSize, cp);
        return GlyphMetrics{glyph ? glyph->advance : 0.0f};
    };
    const std::vector<PlacedGlyph> placed =
        layoutText(codePoints, width, height, metrics->ascent, metrics->lineHeight * text.lineSpacing, text.alignX,
                   text.alignY, text.wrap, glyphMetrics);
    const float left = text.rect.x * scale;
    const float bottom = text.rect.y * scale;
    for (const PlacedGlyph& p : placed) {
        const std::optional<Glyph> glyph = atlas_.glyph(text.face, pixelSize, p.codePoint);
        if (!glyph) {
            continue;
        }
        missing += glyph->missing && p.codePoint != U' ' ? 1u : 0u;
        if (glyph->width == 0 || glyph->height == 0) {
            continue;
        }
        // Whole pixels keep the glyphs as sharp as FreeType drew them.
        const float x0 = std::round(left + p.penX) + static_cast<float>(glyph->bearingX);
        const float y1 = std::round(bottom + p.baseline) + static_cast<float>(glyph->bearingY);
        mesh.addQuad(x0, y1 - static_cast<float>(glyph->height), x0 + static_cast<float>(glyph->width), y1, glyph->u0,
                     glyph->v1, glyph->u1, glyph->v0, text.color);
    }
    // Lookups during layout and in the loop can both reset the atlas, leaving quads already added
    // with stale texture coordinates, so the flag is read after the last lookup.
    return !atlas_.takeReset();
}

void UiRenderer::draw(const UiLayer& layer, int width, int height, FrameStats& stats) {
    if (layer.canvases.empty()) {
        return;
    }
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.use();
    program_.set("uTexture", 0);
    program_.set("uScreenSize", glm::vec2(static_cast<float>(width), static_cast<float>(height)));
    for (const UiCanvas& canvas : layer.canvases) {
        const float scale = canvasScale(canvas, width, height);
        for (const UiElement& element : canvas.elements) {
            if (const auto* image = std::get_if<UiImage>(&element)) {
                drawMesh(buildImageMesh(*image, scale, textures_.size(image->texture)), textures_.texture2d(image->texture),
                         false, stats);
                continue;
            }
            const UiText& text = std::get<UiText>(element);
            UiMesh mesh;
            std::uint32_t missing = 0;
            if (!buildText(text, scale, mesh, missing)) {
                // Quads and count of the first pass are dropped, so no glyph is drawn or counted
                // twice. There is one retry, drawn as it comes out.
                mesh = UiMesh{};
                missing = 0;
                buildText(text, scale, mesh, missing);
            }
            stats.missingGlyphs += missing;
            drawMesh(mesh, atlas_.texture(), true, stats);
        }
    }
    glDisable(GL_BLEND);
}

} // namespace platform::gfx::gl
