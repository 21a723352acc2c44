#pragma once

#include <functional>
#include <span>
#include <vector>

#include "platform/render/MeshDraw.h"
#include "platform/render/gl/MeshData.h"

namespace platform::gfx::gl {

// Merged static geometry: every instance of one material key and shadow flag whose
// centre lies in one grid cell, pre-transformed into one mesh. Cells keep culling
// useful on long levels while merging cuts the draw calls.
struct StaticChunk {
    MaterialKey material = 0;
    bool castShadows = true;
    MeshData mesh;
    Aabb bounds;
};

using MeshLookup = std::function<const MeshData*(MeshId)>;

// Instances whose mesh the lookup does not know are left out. Chunks never exceed
// `maxVertices` (a cell over it is split).
std::vector<StaticChunk> buildStaticChunks(std::span<const StaticInstance> instances, const MeshLookup& meshes,
                                           float cellSize = 32.0f, std::size_t maxVertices = 1u << 20);

} // namespace platform::gfx::gl
