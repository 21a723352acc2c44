#pragma once

#include <array>

#include <glm/glm.hpp>

#include "platform/render/gl/MeshData.h"

namespace platform::gfx::gl {

// The six planes of a view-projection (OpenGL clip space, -w..w on every axis), normals
// pointing inwards. The far plane is one of them, so what lies past the far clip is outside.
class Frustum {
public:
    explicit Frustum(const glm::mat4& viewProjection);

    // False only when the box is certainly outside; boxes near a corner may pass.
    bool intersects(const Aabb& box) const;

private:
    std::array<glm::vec4, 6> planes_;
};

} // namespace platform::gfx::gl
