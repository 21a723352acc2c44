#pragma once

#include <optional>
#include <string>

#include "platform/render/gl/MeshData.h"

namespace platform::gfx::gl {

// Loads every triangle primitive of a glTF 2.0 model (.gltf or .glb) of the default scene
// into one mesh, node transforms applied. glTF is right-handed; x is mirrored into our
// left-handed world so the model's front (+z) stays in front. Empty, with the reason in
// `error`, when the file cannot be read or holds no triangles. The model's own materials
// are not read: the frame gives the look.
std::optional<MeshData> loadGltfMesh(const std::string& path, std::string& error);

} // namespace platform::gfx::gl
