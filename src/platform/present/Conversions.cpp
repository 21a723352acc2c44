/*
 * Builds a world matrix from the transform's world-space parts, read afresh on each call.
 */
#include "platform/present/Conversions.h"

#include "platform/core/Transform.h"

namespace platform::present {

gfx::Mat4 worldMatrix(const Transform& transform) {
    return gfx::Mat4::trs(transform.position(), transform.rotation(), transform.lossyScale());
}

} // namespace platform::present
