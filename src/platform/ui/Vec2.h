#pragma once

#include "platform/core/FieldCodec.h"

namespace platform {

// A 2D value of the user interface (sizes, anchors, positions in canvas units).
struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
};

// Component-wise product.
constexpr Vec2 scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

// Level data writes [x, y].
template <>
struct FieldCodec<Vec2> {
    static std::string typeName() { return "vector2"; }
    static void read(const Json& value, Vec2& out, FieldReadContext& context);
    static Json write(Vec2 value, const FieldWriteContext&) { return Json::array({value.x, value.y}); }
};

} // namespace platform
