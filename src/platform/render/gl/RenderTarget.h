#pragma once

#include <epoxy/gl.h>

namespace platform::gfx::gl {

// A framebuffer with one colour attachment and, optionally, depth. Multisampled targets
// draw into renderbuffers and must be resolved (resolveInto) before their colour is read.
class RenderTarget {
public:
    struct Layout {
        int width = 1;
        int height = 1;
        GLenum colorFormat = GL_RGBA8;
        bool depth = true;
        int samples = 0;
        bool operator==(const Layout&) const = default;
    };

    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Reallocates only when the layout changed; false when the driver refuses it.
    bool ensure(const Layout& layout);
    void bind() const;
    GLuint framebuffer() const { return framebuffer_; }
    GLuint colorTexture() const { return colorTexture_; }
    const Layout& layout() const { return layout_; }
    // Copies the colour into `framebuffer` (0 is the window), resolving samples; leaves
    // that framebuffer bound.
    void blitTo(GLuint framebuffer, int width, int height) const;

private:
    void release();

    Layout layout_;
    bool allocated_ = false;
    GLuint framebuffer_ = 0;
    GLuint colorTexture_ = 0;
    GLuint colorBuffer_ = 0;
    GLuint depthBuffer_ = 0;
};

} // namespace platform::gfx::gl
