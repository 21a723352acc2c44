#pragma once

#include <string_view>
#include <vector>

namespace platform::gfx::gl {

struct ShaderSource {
    std::string_view name;
    std::string_view vertex;
    std::string_view fragment;
};

// The renderer's programs, without preamble (see withPreamble): GLSL that is valid both
// as 330 core and as 300 es.
namespace shaders {
extern const ShaderSource kLit;
extern const ShaderSource kDepth;
extern const ShaderSource kSky;
extern const ShaderSource kPicture;
extern const ShaderSource kEffect;
extern const ShaderSource kUi;
extern const ShaderSource kBrightPass;
extern const ShaderSource kBlur;
extern const ShaderSource kComposite;
} // namespace shaders

std::vector<ShaderSource> allShaderSources();

} // namespace platform::gfx::gl
