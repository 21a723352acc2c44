/*
 * Merges static instances into larger world-space meshes in two passes. The first sorts instance
 * indices into cells by material, shadow flag and grid position; the second appends each cell's
 * meshes to chunks, and the bounds are taken once the chunks are full.
 */
#include "platform/render/gl/StaticChunks.h"

#include <cmath>
#include <map>
#include <tuple>

#include <glm/gtc/type_ptr.hpp>

namespace platform::gfx::gl {

std::vector<StaticChunk> buildStaticChunks(std::span<const StaticInstance> instances, const MeshLookup& meshes,
                                           float cellSize, std::size_t maxVertices) {
    using Key = std::tuple<MaterialKey, bool, int, int, int>;
    std::map<Key, std::vector<std::size_t>> cells;  // ordered, so the result is deterministic
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const StaticInstance& instance = instances[i];
        const MeshData* mesh = meshes(instance.mesh);
        if (mesh == nullptr || mesh->indices.empty()) {
            continue;
        }
        const glm::mat4 world = glm::make_mat4(instance.world.m.data());
        // floor, not truncation, keeps cells even across zero: with size 32, a centre at -5 falls
        // in cell -1 and one at 5 in cell 0.
        const glm::ivec3 cell = glm::ivec3(glm::floor(mesh->bounds().transformed(world).center() / cellSize));
        cells[{instance.material, instance.castShadows, cell.x, cell.y, cell.z}].push_back(i);
    }
    std::vector<StaticChunk> chunks;
    for (const auto& [key, members] : cells) {
        StaticChunk* chunk = nullptr;
        for (std::size_t index : members) {
            const StaticInstance& instance = instances[index];
            const MeshData& mesh = *meshes(instance.mesh);
            // The pointer is replaced whenever chunks grows, so reallocation never leaves a stale
            // one in use. It starts null for each key, so keys never share a chunk.
            if (chunk == nullptr || chunk->mesh.vertices.size() + mesh.vertices.size() > maxVertices) {
                chunk = &chunks.emplace_back();
                chunk->material = std::get<0>(key);
                chunk->castShadows = std::get<1>(key);
            }
            chunk->mesh.append(mesh, glm::make_mat4(instance.world.m.data()));
        }
    }
    for (StaticChunk& chunk : chunks) {
        chunk.bounds = chunk.mesh.bounds();
    }
    return chunks;
}

} // namespace platform::gfx::gl
