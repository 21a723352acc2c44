#pragma once

#include <optional>
#include <string_view>

#include "platform/render/gl/MeshData.h"

namespace platform::gfx::gl {

// The built-in shapes, all centred on the origin: "cube" (1 unit), "sphere" (diameter 1),
// "cylinder" (diameter 1, height 2 along y), "plane" (10 x 10 on xz, facing +y),
// "quad" (1 x 1 on xy, facing -z). Empty for any other name.
std::optional<MeshData> builtinMesh(std::string_view name);

} // namespace platform::gfx::gl
