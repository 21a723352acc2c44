#pragma once

#include "platform/math/Color.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/render/RenderTypes.h"

namespace platform {
class Transform;
}

namespace platform::present {

// The scene's value types in the renderer's (both frames are left-handed, y up).
inline gfx::Vec3 toGfx(const Vec3& v) { return {v.x, v.y, v.z}; }
inline gfx::Quat toGfx(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline gfx::Color toGfx(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// The transform's world matrix: position * rotation * lossy scale.
gfx::Mat4 worldMatrix(const Transform& transform);

} // namespace platform::present
