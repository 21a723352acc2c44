#pragma once

#include "platform/render/RenderTypes.h"

namespace platform {
class Transform;
}

namespace platform::present {

// The transform's world matrix: position * rotation * lossy scale.
gfx::Mat4 worldMatrix(const Transform& transform);

} // namespace platform::present
