#pragma once

#include <vector>

#include "platform/render/Material.h"
#include "platform/render/RenderTypes.h"

namespace platform::gfx {

// One object drawn this frame.
struct MeshDraw {
    MeshId mesh = kNoMesh;
    Mat4 world;
    Material material;
    bool castShadows = true;
};

// Geometry that never moves, registered once (Renderer::addStaticGeometry) and merged per
// material key. Its look comes each frame from RenderFrame::staticMaterials, so changing a
// shared material recolours every merged object at once.
struct StaticInstance {
    MeshId mesh = kNoMesh;
    Mat4 world;
    MaterialKey material = 0;
    bool castShadows = true;
};

struct StaticMaterialBinding {
    MaterialKey key = 0;
    Material material;
};

// A ribbon through `points`, newest (at the emitter) first. Width and colour run
// linearly from the head to the tail. Always blended, never lit.
struct Trail {
    std::vector<Vec3> points;
    float headWidth = 1.0f;
    float tailWidth = 0.0f;
    Color headColor;
    Color tailColor{1.0f, 1.0f, 1.0f, 0.0f};
    TextureId texture = kNoTexture;
};

} // namespace platform::gfx
