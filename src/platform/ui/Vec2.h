/*
 * Specialises FieldCodec so that Vec2 fields go to and from JSON as a two-element array, with x
 * first.
 */
#pragma once

#include "platform/core/FieldCodec.h"
#include "platform/math/Vec2.h"

namespace platform {

// Level data writes [x, y].
template <>
struct FieldCodec<Vec2> {
    static std::string typeName() { return "vector2"; }
    static void read(const Json& value, Vec2& out, FieldReadContext& context);
    static Json write(Vec2 value, const FieldWriteContext&) { return Json::array({value.x, value.y}); }
};

} // namespace platform
