#pragma once

#include <array>
#include <cstdint>

namespace platform::gfx {

// Plain value types of the frame description. World convention: y up, x right, forward is
// local +z (a left-handed frame). Colours are linear RGBA floats.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// Column-major 4x4 matrix (m[column * 4 + row]), points as columns: p' = M * p.
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    // Translation * rotation * scale, the order of a scene transform.
    static Mat4 trs(const Vec3& position, const Quat& rotation, const Vec3& scale);
    Vec3 transformPoint(const Vec3& p) const;
};

Mat4 operator*(const Mat4& a, const Mat4& b);

// Rotation from Euler angles in degrees, applied about z, then x, then y.
Quat quatFromEulerDegrees(const Vec3& degrees);

// Handles to renderer-owned resources. 0 never names a resource ("none").
using MeshId = std::uint32_t;
using TextureId = std::uint32_t;
using StaticGroupId = std::uint32_t;
using MaterialKey = std::uint32_t;

inline constexpr MeshId kNoMesh = 0;
inline constexpr TextureId kNoTexture = 0;

} // namespace platform::gfx
