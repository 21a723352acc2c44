/*
 * Generates the vertices and indices of a few simple shapes on the CPU. Flat faces go through
 * addFace, round sides are laid out as rows of vertices that addLatheGrid joins, and the caps and
 * the plane index their own vertices. Every triangle ends in addTriangle, which picks its winding
 * from the vertex normals, so the vertices must be in the mesh with their normals set before they
 * are indexed. builtinMesh chooses the shape by name and builds it anew on each call.
 */
#include "platform/render/gl/BuiltinMeshes.h"

#include <cmath>

namespace platform::gfx::gl {

namespace {

constexpr float kPi = 3.14159265358979f;

// Adds a triangle wound front-facing for the average normal of its corners.
void addTriangle(MeshData& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const glm::vec3 pa = mesh.vertices[a].position;
    const glm::vec3 edgeCross = glm::cross(mesh.vertices[b].position - pa, mesh.vertices[c].position - pa);
    // Only the direction of the sum matters, so it is not normalised. For the quad, the edges
    // (1,0,0) and (1,1,0) cross to +z against a normal sum of (0,0,-3); the dot product is
    // negative and the order stays.
    const glm::vec3 normal = mesh.vertices[a].normal + mesh.vertices[b].normal + mesh.vertices[c].normal;
    // Left-handed front faces: the edge cross product points inwards.
    if (glm::dot(edgeCross, normal) > 0.0f) {
        std::swap(b, c);
    }
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// A rectangle facing `normal`, spanned by half-extents `u` (texture right) and `v` (up).
void addFace(MeshData& mesh, glm::vec3 center, glm::vec3 normal, glm::vec3 u, glm::vec3 v) {
    // Indices count from the mesh's current end, so several faces can share one mesh.
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({center - u - v, normal, {0.0f, 0.0f}});
    mesh.vertices.push_back({center + u - v, normal, {1.0f, 0.0f}});
    mesh.vertices.push_back({center + u + v, normal, {1.0f, 1.0f}});
    mesh.vertices.push_back({center - u + v, normal, {0.0f, 1.0f}});
    addTriangle(mesh, base, base + 1, base + 2);
    addTriangle(mesh, base, base + 2, base + 3);
}

MeshData cube() {
    MeshData mesh;
    // Half-extents of the cube. For each face `u` points right as seen from outside, so textures
    // are not mirrored. Faces share no vertices, which gives 24 of them and keeps the normals
    // flat.
    const glm::vec3 x(0.5f, 0, 0), y(0, 0.5f, 0), z(0, 0, 0.5f);
    addFace(mesh, -z, {0, 0, -1}, x, y);
    addFace(mesh, z, {0, 0, 1}, -x, y);
    addFace(mesh, x, {1, 0, 0}, z, y);
    addFace(mesh, -x, {-1, 0, 0}, -z, y);
    addFace(mesh, y, {0, 1, 0}, x, z);
    addFace(mesh, -y, {0, -1, 0}, x, -z);
    return mesh;
}

// Rows of vertices around the y axis, joined into quads row by row.
void addLatheGrid(MeshData& mesh, int rows, int segments) {
    // One column more than there are segments: the seam is stored twice, with u = 0 and u = 1, so
    // the texture does not run backwards across the last quad.
    const auto columns = static_cast<std::uint32_t>(segments + 1);
    // Counts back from the end of the vertex list, so the grid must be the last thing added. For
    // the sphere that is 425 - 25 * 17 = 0.
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size()) - columns * static_cast<std::uint32_t>(rows + 1);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(rows); ++i) {
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
            const std::uint32_t a = base + i * columns + j;
            const std::uint32_t b = a + columns;
            addTriangle(mesh, b, b + 1, a + 1);
            addTriangle(mesh, b, a + 1, a);
        }
    }
}

MeshData sphere() {
    MeshData mesh;
    constexpr int rings = 16;
    constexpr int segments = 24;
    for (int i = 0; i <= rings; ++i) {
        // Row 0 is the top pole with v = 1, row 16 the bottom pole with v = 0.
        const float theta = kPi * static_cast<float>(i) / rings;
        for (int j = 0; j <= segments; ++j) {
            const float phi = 2.0f * kPi * static_cast<float>(j) / segments;
            const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            mesh.vertices.push_back({n * 0.5f, n, {static_cast<float>(j) / segments, 1.0f - static_cast<float>(i) / rings}});
        }
    }
    addLatheGrid(mesh, rings, segments);
    return mesh;
}

void addCap(MeshData& mesh, float y, int segments) {
    const glm::vec3 normal(0.0f, y > 0.0f ? 1.0f : -1.0f, 0.0f);
    const auto centre = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({{0.0f, y, 0.0f}, normal, {0.5f, 0.5f}});
    for (int j = 0; j <= segments; ++j) {
        const float phi = 2.0f * kPi * static_cast<float>(j) / segments;
        const glm::vec2 ring(std::cos(phi), std::sin(phi));
        // Maps the circle's -1..1 to 0..1, so the cap shows the disc inscribed in the texture.
        mesh.vertices.push_back({{ring.x * 0.5f, y, ring.y * 0.5f}, normal, ring * 0.5f + 0.5f});
    }
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
        // The ring repeats its first point, so the last triangle (j = 23) can use centre + 25
        // without wrapping round.
        addTriangle(mesh, centre, centre + 1 + j, centre + 2 + j);
    }
}

MeshData cylinder() {
    MeshData mesh;
    constexpr int segments = 24;
    for (int i = 0; i <= 1; ++i) {
        const float y = i == 0 ? 1.0f : -1.0f;
        for (int j = 0; j <= segments; ++j) {
            const float phi = 2.0f * kPi * static_cast<float>(j) / segments;
            const glm::vec3 n(std::cos(phi), 0.0f, std::sin(phi));
            mesh.vertices.push_back({glm::vec3(n.x * 0.5f, y, n.z * 0.5f), n, {static_cast<float>(j) / segments, 1.0f - static_cast<float>(i)}});
        }
    }
    // Must run before the caps, whose vertices would move the end that addLatheGrid counts back
    // from. The caps bring their own rim vertices because their normals point along y, not
    // outwards.
    addLatheGrid(mesh, 1, segments);
    addCap(mesh, 1.0f, segments);
    addCap(mesh, -1.0f, segments);
    return mesh;
}

MeshData plane() {
    MeshData mesh;
    constexpr int cells = 10;
    for (int i = 0; i <= cells; ++i) {
        for (int j = 0; j <= cells; ++j) {
            const float u = static_cast<float>(j) / cells;
            const float v = static_cast<float>(i) / cells;
            mesh.vertices.push_back({{u * 10.0f - 5.0f, 0.0f, v * 10.0f - 5.0f}, {0.0f, 1.0f, 0.0f}, {u, v}});
        }
    }
    for (std::uint32_t i = 0; i < cells; ++i) {
        for (std::uint32_t j = 0; j < cells; ++j) {
            const std::uint32_t a = i * (cells + 1) + j;
            // A row holds 11 vertices, so a + 12 is the diagonal neighbour: the first cell becomes
            // 0, 1, 12 and 0, 12, 11.
            addTriangle(mesh, a, a + 1, a + cells + 2);
            addTriangle(mesh, a, a + cells + 2, a + cells + 1);
        }
    }
    return mesh;
}

MeshData quad() {
    MeshData mesh;
    addFace(mesh, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f});
    return mesh;
}

} // namespace

std::optional<MeshData> builtinMesh(std::string_view name) {
    if (name == "cube") return cube();
    if (name == "sphere") return sphere();
    if (name == "cylinder") return cylinder();
    if (name == "plane") return plane();
    if (name == "quad") return quad();
    return std::nullopt;
}

} // namespace platform::gfx::gl
