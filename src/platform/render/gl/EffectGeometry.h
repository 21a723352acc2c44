#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

#include "platform/render/MeshDraw.h"
#include "platform/render/ParticleSystem.h"

namespace platform::gfx::gl {

struct EffectVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
};

struct EffectMesh {
    std::vector<EffectVertex> vertices;
    std::vector<std::uint32_t> indices;
};

// A camera-facing ribbon through the trail's points; fewer than two points give nothing.
EffectMesh buildTrailMesh(const Trail& trail, const glm::vec3& cameraPosition);

// One camera-facing square per particle, at most `limit` of them.
EffectMesh buildParticleMesh(const ParticleSystem& system, const glm::vec3& cameraRight, const glm::vec3& cameraUp,
                             std::uint32_t limit);

} // namespace platform::gfx::gl
