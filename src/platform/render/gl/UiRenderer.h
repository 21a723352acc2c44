#pragma once

#include "platform/render/Renderer.h"
#include "platform/render/gl/GlyphAtlas.h"
#include "platform/render/gl/GpuMesh.h"
#include "platform/render/gl/ShaderProgram.h"
#include "platform/render/gl/TextureStore.h"
#include "platform/render/gl/UiGeometry.h"

namespace platform::gfx::gl {

// Draws the UI layer over whatever the bound framebuffer holds, element by element.
class UiRenderer {
public:
    UiRenderer(ShaderDialect dialect, const TextureStore& textures);

    bool valid() const { return program_.valid(); }
    const std::string& error() const { return program_.error(); }
    void draw(const UiLayer& layer, int width, int height, FrameStats& stats);

private:
    void drawMesh(const UiMesh& mesh, GLuint texture, bool alphaMask, FrameStats& stats);
    // False when the glyph atlas started over while the text was built: build it again.
    bool buildText(const UiText& text, float scale, UiMesh& mesh, std::uint32_t& missing);

    const TextureStore& textures_;
    ShaderProgram program_;
    DynamicMesh mesh_;
    GlyphAtlas atlas_;
};

} // namespace platform::gfx::gl
