#pragma once

#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/gl/RenderTarget.h"
#include "platform/render/gl/ShaderProgram.h"

namespace platform::gfx::gl {

// Bloom (bright pass, blurred at half size) and the colour grade, from a scene texture
// into the framebuffer `output`.
class PostProcessor {
public:
    explicit PostProcessor(ShaderDialect dialect);
    ~PostProcessor();
    PostProcessor(const PostProcessor&) = delete;
    PostProcessor& operator=(const PostProcessor&) = delete;

    bool valid() const;
    std::string error() const;
    void apply(GLuint sceneTexture, int width, int height, const PostProcessSettings& settings, GLuint output,
               FrameStats& stats);

private:
    void fullScreen(FrameStats& stats);

    ShaderProgram bright_;
    ShaderProgram blur_;
    ShaderProgram composite_;
    RenderTarget half_[2];
    GLuint emptyVao_ = 0;
};

} // namespace platform::gfx::gl
