/*
 * Computes eased progress from linear progress with one closed formula per curve, keeping no
 * state. ease() switches on the numeric id; the bounce, quadratic and power families share small
 * helpers, and the other curves are written out in place. Ids without a case of their own fall out
 * of the switch to the out-quad curve at the end.
 */
#include "platform/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace platform {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Overshoot of the back curves, about 10 % past the target.
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
// Periods of the elastic curves (0.3 of the duration; 0.45 for in-out).
constexpr float kElastic = 2.0f * kPi / 3.0f;
constexpr float kElasticInOut = 2.0f * kPi / 4.5f;

// Four arcs of one parabola, joined where they reach 1. The first rises from 0 to 1 at t = 1/2.75;
// the later ones are centred on 1.5/d, 2.25/d and 2.625/d and dip to 0.75, 0.9375 and 0.984375. At
// t = 1 the last gives 0.015625 + 0.984375 = 1.
float outBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) {
        return n * t * t;
    }
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float inQuad(float t) { return t * t; }
float outQuad(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }
float inOutQuad(float t) { return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t); }

// In-out of a power curve: t^p mirrored about the middle.
float inOutPower(float t, float p) {
    // With p = 3, t = 0.25 gives 0.5 * 0.5^3 = 0.0625 and t = 0.75 gives 1 - 0.0625 = 0.9375; both
    // halves meet at 0.5.
    return t < 0.5f ? 0.5f * std::pow(2.0f * t, p) : 1.0f - 0.5f * std::pow(2.0f - 2.0f * t, p);
}

} // namespace

float ease(int id, float t) {
    // Ease has int as its fixed underlying type, so casting an id that names no enumerator is well
    // defined and merely matches no case.
    switch (static_cast<Ease>(id)) {
    case Ease::Linear:
    case Ease::Flash:
        return t;
    case Ease::InSine:
        return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine:
        return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine:
        return -(std::cos(kPi * t) - 1.0f) / 2.0f;
    case Ease::InQuad:
    case Ease::InFlash:
        return inQuad(t);
    case Ease::InOutQuad:
    case Ease::InOutFlash:
        return inOutQuad(t);
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic:
        return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic:
        return inOutPower(t, 3.0f);
    case Ease::InQuart:
        return std::pow(t, 4.0f);
    case Ease::OutQuart:
        return 1.0f - std::pow(1.0f - t, 4.0f);
    case Ease::InOutQuart:
        return inOutPower(t, 4.0f);
    case Ease::InQuint:
        return std::pow(t, 5.0f);
    case Ease::OutQuint:
        return 1.0f - std::pow(1.0f - t, 5.0f);
    case Ease::InOutQuint:
        return inOutPower(t, 5.0f);
    // The expo curves are exact at both ends although 2^-10 is not quite 0.
    case Ease::InExpo:
        return t <= 0.0f ? 0.0f : std::exp2(10.0f * t - 10.0f);
    case Ease::OutExpo:
        return t >= 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t);
    case Ease::InOutExpo:
        if (t <= 0.0f || t >= 1.0f) {
            return t <= 0.0f ? 0.0f : 1.0f;
        }
        return t < 0.5f ? std::exp2(20.0f * t - 10.0f) / 2.0f : (2.0f - std::exp2(-20.0f * t + 10.0f)) / 2.0f;
    case Ease::InCirc:
        return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc:
        return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
    case Ease::InOutCirc:
        return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                        : (std::sqrt(1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t)) + 1.0f) / 2.0f;
    case Ease::InElastic:
        // The ends are returned outright because the formula does not land on them exactly: at t =
        // 0 it leaves about -0.0005.
        if (t <= 0.0f || t >= 1.0f) {
            return t <= 0.0f ? 0.0f : 1.0f;
        }
        return -std::exp2(10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * kElastic);
    case Ease::OutElastic:
        if (t <= 0.0f || t >= 1.0f) {
            return t <= 0.0f ? 0.0f : 1.0f;
        }
        // The 0.75 shift is a quarter period, so the sine starts at -1 and cancels the added 1
        // near t = 0; the factor 2^(-10t) then damps the swing around 1.
        return std::exp2(-10.0f * t) * std::sin((t * 10.0f - 0.75f) * kElastic) + 1.0f;
    case Ease::InOutElastic:
        if (t <= 0.0f || t >= 1.0f) {
            return t <= 0.0f ? 0.0f : 1.0f;
        }
        return t < 0.5f ? -(std::exp2(20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * kElasticInOut)) / 2.0f
                        : std::exp2(-20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * kElasticInOut) / 2.0f + 1.0f;
    case Ease::InBack:
        // Negative early on: t = 0.5 gives about 0.338 - 0.425 = -0.088, so callers must accept
        // values below 0.
        return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
        // u runs from -1 to 0, which turns the in-back shape round so that the overshoot falls
        // near the end.
        const float u = t - 1.0f;
        return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
        if (t < 0.5f) {
            const float u = 2.0f * t;
            return u * u * ((kBackInOut + 1.0f) * u - kBackInOut) / 2.0f;
        }
        // Here u runs from -1 to 0. At t = 0.5 both branches give 0.5, as the overshoot terms
        // cancel down to 1 in each, so the halves join without a jump.
        const float u = 2.0f * t - 2.0f;
        return (u * u * ((kBackInOut + 1.0f) * u + kBackInOut) + 2.0f) / 2.0f;
    }
    case Ease::InBounce:
        // The in curve is the out curve run backwards and flipped; the in-out case below squeezes
        // one of each into half the time and half the height.
        return 1.0f - outBounce(1.0f - t);
    case Ease::OutBounce:
        return outBounce(t);
    case Ease::InOutBounce:
        return t < 0.5f ? (1.0f - outBounce(1.0f - 2.0f * t)) / 2.0f : (1.0f + outBounce(2.0f * t - 1.0f)) / 2.0f;
    case Ease::Unset:
    case Ease::OutQuad:
    case Ease::OutFlash:
        break;
    }
    return outQuad(t);
}

} // namespace platform
