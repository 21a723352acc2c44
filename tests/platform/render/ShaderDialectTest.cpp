/*
 * Compiles the renderer's whole list of shader sources on a hidden window, once in a desktop
 * OpenGL 3.3 core context and once in an OpenGL ES 3.0 one.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/render/gl/ShaderProgram.h"
#include "platform/render/gl/Shaders.h"

namespace platform::gfx::gl {
namespace {

// Every program must also build as GLSL ES 3.00, the phone dialect: built here on a
// real GLES 3.0 context of the offscreen driver.
TEST(ShaderDialectTest, EveryProgramBuildsAsGlsl330AndAsGlslEs300) {
    // The hint is read when video starts, so it has to come first.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    for (const ShaderDialect dialect : {ShaderDialect::Gl33, ShaderDialect::Gles30}) {
        const bool es = dialect == ShaderDialect::Gles30;
        // Context attributes apply to windows and contexts created afterwards, so they are set
        // anew on each pass.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_Window* window = SDL_CreateWindow("shaders", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_GLContext context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        // Confirms that the driver gave the requested kind of context.
        EXPECT_EQ(epoxy_is_desktop_gl(), !es);
        for (const ShaderSource& source : allShaderSources()) {
            // Lives only for one pass of the loop, so it is destroyed while its context still
            // exists.
            const ShaderProgram program(dialect, source.vertex, source.fragment);
            EXPECT_TRUE(program.valid()) << source.name << (es ? " (ES): " : " (GL): ") << program.error();
        }
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
} // namespace platform::gfx::gl
