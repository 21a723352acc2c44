/*
 * Turns a rendered scene texture into the final image through a chain of full-screen passes.
 * Bright areas are extracted into a half-size target, blurred back and forth between two such
 * targets, then added to the scene and graded into the output framebuffer. The three programs must
 * have compiled before the chain is run, which valid() reports.
 */
#include "platform/render/gl/PostProcessor.h"

#include <algorithm>

#include "platform/render/gl/Shaders.h"

namespace platform::gfx::gl {

PostProcessor::PostProcessor(ShaderDialect dialect)
    : bright_(dialect, shaders::kBrightPass.vertex, shaders::kBrightPass.fragment),
      blur_(dialect, shaders::kBlur.vertex, shaders::kBlur.fragment),
      composite_(dialect, shaders::kComposite.vertex, shaders::kComposite.fragment) {
    glGenVertexArrays(1, &emptyVao_);
}

PostProcessor::~PostProcessor() { glDeleteVertexArrays(1, &emptyVao_); }

bool PostProcessor::valid() const { return bright_.valid() && blur_.valid() && composite_.valid(); }

std::string PostProcessor::error() const { return bright_.error() + blur_.error() + composite_.error(); }

void PostProcessor::fullScreen(FrameStats& stats) {
    // The vertices come from gl_VertexID, so no attributes are needed, but a core profile still
    // refuses to draw without a vertex array bound.
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.triangles;
}

void PostProcessor::apply(GLuint sceneTexture, int width, int height, const PostProcessSettings& settings, GLuint output,
                          FrameStats& stats) {
    // Half of 1281 is 640, and a width of 1 stays 1 rather than 0. Half-float colour keeps values
    // above 1 for the bloom.
    const RenderTarget::Layout halfLayout{std::max(width / 2, 1), std::max(height / 2, 1), GL_RGBA16F, false, 0};
    half_[0].ensure(halfLayout);
    half_[1].ensure(halfLayout);
    // These stay disabled on return, so later 3D drawing has to enable what it needs.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);

    half_[0].bind();
    bright_.use();
    bright_.set("uSource", 0);
    bright_.set("uThreshold", settings.bloomThreshold);
    glBindTexture(GL_TEXTURE_2D, sceneTexture);
    fullScreen(stats);

    blur_.use();
    blur_.set("uSource", 0);
    // Each round blurs sideways into half_[1], then vertically back into half_[0], so no pass
    // samples the texture it draws into and the result ends where the composite reads it.
    for (int pass = 0; pass < 2; ++pass) {
        half_[1].bind();
        blur_.set("uStep", glm::vec2(1.0f / static_cast<float>(halfLayout.width), 0.0f));
        glBindTexture(GL_TEXTURE_2D, half_[0].colorTexture());
        fullScreen(stats);
        half_[0].bind();
        blur_.set("uStep", glm::vec2(0.0f, 1.0f / static_cast<float>(halfLayout.height)));
        glBindTexture(GL_TEXTURE_2D, half_[1].colorTexture());
        fullScreen(stats);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, output);
    // The half-size bind() shrank the viewport, so it is set back to full size.
    glViewport(0, 0, width, height);
    composite_.use();
    composite_.set("uScene", 0);
    composite_.set("uBloom", 1);
    composite_.set("uBloomIntensity", settings.bloomIntensity);
    composite_.set("uExposure", settings.exposure);
    composite_.set("uContrast", settings.contrast);
    composite_.set("uSaturation", settings.saturation);
    composite_.set("uTint", glm::vec4(settings.tint.r, settings.tint.g, settings.tint.b, settings.tint.a));
    glBindTexture(GL_TEXTURE_2D, sceneTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, half_[0].colorTexture());
    fullScreen(stats);
    glActiveTexture(GL_TEXTURE0);
}

} // namespace platform::gfx::gl
