#pragma once

#include <array>
#include <cstdint>

#include "platform/math/Color.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec2.h"
#include "platform/math/Vec3.h"

namespace platform::gfx {

// The frame description speaks the scene's value types (platform::Vec3, Quat, Color): y up,
// x right, forward local +z, linear RGBA.

// Column-major 4x4 matrix (m[column * 4 + row]), points as columns: p' = M * p.
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    // Translation * rotation * scale, the order of a scene transform.
    static Mat4 trs(const Vec3& position, const Quat& rotation, const Vec3& scale);
    Vec3 transformPoint(const Vec3& p) const;
};

Mat4 operator*(const Mat4& a, const Mat4& b);

// Handles to renderer-owned resources. 0 never names a resource ("none").
using MeshId = std::uint32_t;
using TextureId = std::uint32_t;
using StaticGroupId = std::uint32_t;
using MaterialKey = std::uint32_t;

inline constexpr MeshId kNoMesh = 0;
inline constexpr TextureId kNoTexture = 0;

} // namespace platform::gfx
