#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace platform::gfx::gl {

struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    glm::vec3 center() const { return (min + max) * 0.5f; }
    // The box around this one after `transform`.
    Aabb transformed(const glm::mat4& transform) const;
};

// Triangles on the CPU. Front faces wind counter-clockwise as seen from outside in the
// left-handed world (so a plain cross product of the edges points inwards).
struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    Aabb bounds() const;
    // Appends `other` moved by `transform` (normals by its inverse transpose).
    void append(const MeshData& other, const glm::mat4& transform);
};

} // namespace platform::gfx::gl
