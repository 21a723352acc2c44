/*
 * Turns trails and particle systems into coloured, textured triangles that face the camera. Both
 * builders work on the CPU in world space and return a fresh mesh, so they have to run again
 * whenever the camera or the effect moves. Trails need the camera position because the ribbon
 * turns at each point; particles need only the camera's right and up axes.
 */
#include "platform/render/gl/EffectGeometry.h"

#include <algorithm>

namespace platform::gfx::gl {

namespace {

glm::vec3 toGlm(const Vec3& v) { return {v.x, v.y, v.z}; }
glm::vec4 toGlm(const Color& c) { return {c.r, c.g, c.b, c.a}; }

} // namespace

EffectMesh buildTrailMesh(const Trail& trail, const glm::vec3& cameraPosition) {
    EffectMesh mesh;
    const std::size_t count = trail.points.size();
    if (count < 2) {
        return mesh;
    }
    // Used as it is only while no point so far has given a usable side.
    glm::vec3 lastSide(1.0f, 0.0f, 0.0f);
    for (std::size_t i = 0; i < count; ++i) {
        const glm::vec3 p = toGlm(trail.points[i]);
        // Neighbours are clamped at the ends, so the first and last points take their direction
        // from one segment and inner points from both.
        const glm::vec3 before = toGlm(trail.points[i == 0 ? 0 : i - 1]);
        const glm::vec3 after = toGlm(trail.points[std::min(i + 1, count - 1)]);
        const glm::vec3 side = glm::cross(after - before, cameraPosition - p);
        const float length = glm::length(side);
        // Seen end-on the side is undefined; keep the previous one so the ribbon stays whole.
        if (length > 1e-6f) {
            lastSide = side / length;
        }
        // Runs from 0 at the first point to 1 at the last by index, not by distance. With widths 2
        // to 0 and three points, the half widths are 1, 0.5 and 0.
        const float t = static_cast<float>(i) / static_cast<float>(count - 1);
        const float halfWidth = (trail.headWidth + (trail.tailWidth - trail.headWidth) * t) * 0.5f;
        const glm::vec4 color = glm::mix(toGlm(trail.headColor), toGlm(trail.tailColor), t);
        mesh.vertices.push_back({p - lastSide * halfWidth, {t, 0.0f}, color});
        mesh.vertices.push_back({p + lastSide * halfWidth, {t, 1.0f}, color});
    }
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        const std::uint32_t a = i * 2;
        // Each point owns vertices 2i and 2i + 1, so a quad joins a and a + 1 to the next pair, a
        // + 2 and a + 3.
        mesh.indices.insert(mesh.indices.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
    }
    return mesh;
}

EffectMesh buildParticleMesh(const ParticleSystem& system, const glm::vec3& right, const glm::vec3& up, std::uint32_t limit) {
    EffectMesh mesh;
    const auto particles = system.particles();
    // Past the limit, the particles at the end of the list are the ones left out.
    const std::size_t count = std::min<std::size_t>(particles.size(), limit);
    mesh.vertices.reserve(count * 4);
    mesh.indices.reserve(count * 6);
    for (std::size_t i = 0; i < count; ++i) {
        const Particle& particle = particles[i];
        const glm::vec3 centre = toGlm(particle.position);
        // The size is the full edge length, so each corner lies half of it from the centre along
        // both axes.
        const glm::vec3 r = right * (particle.size * 0.5f);
        const glm::vec3 u = up * (particle.size * 0.5f);
        const glm::vec4 color = toGlm(particle.color);
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({centre - r - u, {0.0f, 0.0f}, color});
        mesh.vertices.push_back({centre + r - u, {1.0f, 0.0f}, color});
        mesh.vertices.push_back({centre + r + u, {1.0f, 1.0f}, color});
        mesh.vertices.push_back({centre - r + u, {0.0f, 1.0f}, color});
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return mesh;
}

} // namespace platform::gfx::gl
