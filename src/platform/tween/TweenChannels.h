#pragma once

#include "platform/math/Color.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace platform {

// How a tweened value type splits into the float channels that are eased one by one.
// A specialisation gives `count` (1 to 4), `split(value, out)` and `join(in)`, and may give
// `mix(from, to, t, out)` when its channels must not be blended one by one.
template <class T>
struct TweenChannels;

template <>
struct TweenChannels<float> {
    static constexpr int count = 1;
    static void split(float value, float* out) { out[0] = value; }
    static float join(const float* in) { return in[0]; }
};

// Component by component; Euler angles tweened as a Vec3 are three plain numbers.
template <>
struct TweenChannels<Vec3> {
    static constexpr int count = 3;
    static void split(Vec3 value, float* out) {
        out[0] = value.x;
        out[1] = value.y;
        out[2] = value.z;
    }
    static Vec3 join(const float* in) { return {in[0], in[1], in[2]}; }
};

template <>
struct TweenChannels<Color> {
    static constexpr int count = 4;
    static void split(Color value, float* out) {
        out[0] = value.r;
        out[1] = value.g;
        out[2] = value.b;
        out[3] = value.a;
    }
    static Color join(const float* in) { return {in[0], in[1], in[2], in[3]}; }
};

// Rotations turn the shortest way, at an even angular speed.
template <>
struct TweenChannels<Quat> {
    static constexpr int count = 4;
    static void split(Quat value, float* out) {
        out[0] = value.w;
        out[1] = value.x;
        out[2] = value.y;
        out[3] = value.z;
    }
    static Quat join(const float* in) { return {in[0], in[1], in[2], in[3]}; }
    static void mix(const float* from, const float* to, float t, float* out) {
        split(slerp(join(from), join(to), t), out);
    }
};

} // namespace platform
