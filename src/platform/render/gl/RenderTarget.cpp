/*
 * Manages an offscreen framebuffer whose attachments are rebuilt when the requested layout differs
 * from the current one. A successful ensure() has to come before drawing; bind() then directs
 * drawing and the viewport to it. Single-sample colour lives in a texture that can be sampled,
 * while multisampled colour lives in a renderbuffer that blitTo() resolves.
 */
#include "platform/render/gl/RenderTarget.h"

namespace platform::gfx::gl {

RenderTarget::~RenderTarget() { release(); }

// GL ignores the name 0 when deleting, so this also works on an empty or half-built target.
void RenderTarget::release() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &colorTexture_);
    glDeleteRenderbuffers(1, &colorBuffer_);
    glDeleteRenderbuffers(1, &depthBuffer_);
    framebuffer_ = colorTexture_ = colorBuffer_ = depthBuffer_ = 0;
    allocated_ = false;
}

bool RenderTarget::ensure(const Layout& layout) {
    if (allocated_ && layout == layout_) {
        return true;
    }
    release();
    layout_ = layout;
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (layout.samples > 0) {
        glGenRenderbuffers(1, &colorBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, layout.samples, layout.colorFormat, layout.width, layout.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
    } else {
        glGenTextures(1, &colorTexture_);
        glBindTexture(GL_TEXTURE_2D, colorTexture_);
        // The pixel type must suit the internal format even though no pixels are passed.
        const GLenum type = layout.colorFormat == GL_RGBA16F ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE;
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(layout.colorFormat), layout.width, layout.height, 0, GL_RGBA, type, nullptr);
        // The default minifying filter expects mipmaps, and with none the texture would be
        // incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
    }
    if (layout.depth) {
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        // Zero samples gives ordinary storage. Depth must use the colour's sample count or the
        // framebuffer is incomplete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, layout.samples, GL_DEPTH_COMPONENT24, layout.width, layout.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    }
    allocated_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // layout_ still holds the refused layout, but allocated_ is false, so the next ensure() tries
    // again.
    if (!allocated_) {
        release();
    }
    return allocated_;
}

void RenderTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, layout_.width, layout_.height);
}

void RenderTarget::blitTo(GLuint framebuffer, int width, int height) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    // A multisampled source needs width and height equal to its own, since GL refuses to scale
    // while resolving.
    glBlitFramebuffer(0, 0, layout_.width, layout_.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

} // namespace platform::gfx::gl
