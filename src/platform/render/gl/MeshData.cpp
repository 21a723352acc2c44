/*
 * Computes bounding boxes for CPU meshes and merges one mesh into another under a matrix. Merging
 * rebases the indices and keeps normals and winding consistent with the moved positions.
 */
#include "platform/render/gl/MeshData.h"

#include <algorithm>
#include <limits>

namespace platform::gfx::gl {

Aabb Aabb::transformed(const glm::mat4& transform) const {
    // Arvo's method: the box of a transformed box from the matrix's absolute columns.
    const glm::vec3 centre = glm::vec3(transform * glm::vec4(center(), 1.0f));
    // Works on half sizes, so a quarter turn about z takes half (1, 2, 3) to extent (2, 1, 3). The
    // matrix must be affine, as w is dropped.
    const glm::vec3 half = (max - min) * 0.5f;
    const glm::mat3 basis(transform);
    const glm::vec3 extent = glm::abs(basis[0]) * half.x + glm::abs(basis[1]) * half.y + glm::abs(basis[2]) * half.z;
    return {centre - extent, centre + extent};
}

Aabb MeshData::bounds() const {
    if (vertices.empty()) {
        return {};
    }
    // Starts inside out so the first vertex sets both corners; lowest() is needed because min() is
    // the smallest positive float.
    Aabb box{glm::vec3(std::numeric_limits<float>::max()), glm::vec3(std::numeric_limits<float>::lowest())};
    for (const Vertex& v : vertices) {
        box.min = glm::min(box.min, v.position);
        box.max = glm::max(box.max, v.position);
    }
    return box;
}

void MeshData::append(const MeshData& other, const glm::mat4& transform) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    // A mirroring transform turns the winding inside out; swap two corners to keep it.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    vertices.reserve(vertices.size() + other.vertices.size());
    for (const Vertex& v : other.vertices) {
        // Scaling changes a normal's length, hence the renormalising; a zero normal stays zero
        // instead of dividing by zero.
        const glm::vec3 n = normalMatrix * v.normal;
        const float length = glm::length(n);
        vertices.push_back({glm::vec3(transform * glm::vec4(v.position, 1.0f)), length > 0.0f ? n / length : n, v.uv});
    }
    indices.reserve(indices.size() + other.indices.size());
    // With 4 vertices already present, index 2 becomes 6. Leftover indices that form no full
    // triangle are dropped.
    for (std::size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        indices.push_back(base + other.indices[i]);
        indices.push_back(base + other.indices[mirrored ? i + 2 : i + 1]);
        indices.push_back(base + other.indices[mirrored ? i + 1 : i + 2]);
    }
}

} // namespace platform::gfx::gl
