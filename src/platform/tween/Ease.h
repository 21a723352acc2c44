#pragma once

namespace platform {

// Easing curves by the integer numbering that level data stores. The numbers are a file
// format: never reorder or reuse them.
enum class Ease : int {
    Unset = 0, // level data left it empty: plays as OutQuad
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    InCubic = 8,
    OutCubic = 9,
    InOutCubic = 10,
    InQuart = 11,
    OutQuart = 12,
    InOutQuart = 13,
    InQuint = 14,
    OutQuint = 15,
    InOutQuint = 16,
    InExpo = 17,
    OutExpo = 18,
    InOutExpo = 19,
    InCirc = 20,
    OutCirc = 21,
    InOutCirc = 22,
    InElastic = 23,
    OutElastic = 24,
    InOutElastic = 25,
    InBack = 26,
    OutBack = 27,
    InOutBack = 28,
    InBounce = 29,
    OutBounce = 30,
    InOutBounce = 31,
    // Flash curves usually take a flash count and a power. Level data has no place for
    // either, and with neither given they are plain ramps: linear, in-quad, out-quad and
    // in-out-quad.
    Flash = 32,
    InFlash = 33,
    OutFlash = 34,
    InOutFlash = 35,
};

inline constexpr int kLastEase = static_cast<int>(Ease::InOutFlash);

// The easing a tween gets when it is given none (and for Unset).
inline constexpr Ease kDefaultEase = Ease::OutQuad;

inline constexpr bool isKnownEase(int id) { return id >= 0 && id <= kLastEase; }

// Eased progress for linear progress t in [0, 1]; ease(id, 0) is 0 and ease(id, 1) is 1.
// Elastic and back curves leave [0, 1] in between. Unset and ids outside 0..35 give OutQuad:
// callers that take ids from level data report bad ids themselves (see TweenSpec::ease).
float ease(int id, float t);
inline float ease(Ease id, float t) { return ease(static_cast<int>(id), t); }

} // namespace platform
