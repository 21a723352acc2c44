/*
 * Turns keyed curves into values on scene objects. Reading a curve checks its key sizes and time
 * order, and sample relies on that order to find the keys around a time and blend them into a
 * plain float buffer. apply then writes that buffer to the target according to the curve's
 * property. channelCount links the steps: it sets how many floats a key must hold, how many sample
 * writes and how many apply reads.
 */
#include "platform/animation/AnimationClip.h"

#include <algorithm>
#include <array>

#include "platform/core/World.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

namespace platform {

namespace {

// enumNames returns a view of this table, so it must outlive every caller. A new property needs a
// row here and a case in channelCount and apply.
constexpr std::array<EnumName<AnimatedProperty>, 7> kProperties{{
    {"LocalPosition", AnimatedProperty::LocalPosition},
    {"LocalEulerAngles", AnimatedProperty::LocalEulerAngles},
    {"LocalScale", AnimatedProperty::LocalScale},
    {"Active", AnimatedProperty::Active},
    {"GroupAlpha", AnimatedProperty::GroupAlpha},
    {"GraphicColor", AnimatedProperty::GraphicColor},
    {"MaterialColor", AnimatedProperty::MaterialColor},
}};

Vec3 toVec3(const float* v) { return {v[0], v[1], v[2]}; }
Color toColor(const float* v) { return {v[0], v[1], v[2], v[3]}; }

} // namespace

std::span<const EnumName<AnimatedProperty>> enumNames(AnimatedProperty) { return kProperties; }

int channelCount(AnimatedProperty property) {
    switch (property) {
    case AnimatedProperty::LocalPosition:
    case AnimatedProperty::LocalEulerAngles:
    case AnimatedProperty::LocalScale:
        return 3;
    case AnimatedProperty::Active:
    case AnimatedProperty::GroupAlpha:
        return 1;
    case AnimatedProperty::GraphicColor:
    case AnimatedProperty::MaterialColor:
        return 4;
    }
    return 0;
}

void AnimationKey::describe(Describer<AnimationKey>& d) {
    d.field("time", &AnimationKey::time).field("value", &AnimationKey::value);
}

void AnimationCurve::describe(Describer<AnimationCurve>& d) {
    d.field("path", &AnimationCurve::path).field("property", &AnimationCurve::property).field("keys", &AnimationCurve::keys);
}

bool AnimationCurve::sample(float time, float* out) const {
    const int channels = channelCount(property);
    // Only the one or two keys used for this time are checked, which keeps the copy and the blend
    // inside their vectors.
    const auto fits = [channels](const AnimationKey& key) { return key.value.size() == static_cast<std::size_t>(channels); };
    if (keys.empty()) {
        return false;
    }
    // next is the first key later than time. When several keys share a time, the last of them
    // wins, which makes a jump in value possible.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const AnimationKey& key) { return t < key.time; });
    if (next == keys.begin() || next == keys.end()) {
        const AnimationKey& held = next == keys.begin() ? keys.front() : keys.back();
        if (!fits(held)) {
            return false;
        }
        std::copy_n(held.value.begin(), channels, out);
        return true;
    }
    const AnimationKey& before = *(next - 1);
    if (!fits(before) || !fits(*next)) {
        return false;
    }
    // With keys 10 at 1 s and 20 at 3 s, time 1.5 gives t = 0.25 and a value of 12.5.
    const float span = next->time - before.time;
    const float t = span > 0 ? (time - before.time) / span : 1.0f;
    for (int i = 0; i < channels; ++i) {
        out[i] = before.value[i] + (next->value[i] - before.value[i]) * t;
    }
    return true;
}

bool AnimationCurve::apply(GameObject& target, const float* value) const {
    switch (property) {
    case AnimatedProperty::LocalPosition:
        target.transform().setLocalPosition(toVec3(value));
        return true;
    case AnimatedProperty::LocalEulerAngles:
        target.transform().setLocalEulerAngles(toVec3(value));
        return true;
    case AnimatedProperty::LocalScale:
        target.transform().setLocalScale(toVec3(value));
        return true;
    case AnimatedProperty::Active:
        // Blended values cross the threshold midway: keys 0 at 1 s and 1 at 2 s switch the object
        // on at 1.5 s.
        target.setActive(value[0] >= 0.5f);
        return true;
    case AnimatedProperty::GroupAlpha:
        if (auto* group = target.getComponent<CanvasGroup>()) {
            group->alpha = value[0];
            return true;
        }
        return false;
    case AnimatedProperty::GraphicColor:
        if (auto* graphic = target.getComponent<Graphic>()) {
            graphic->color = toColor(value);
            return true;
        }
        return false;
    case AnimatedProperty::MaterialColor:
        if (auto* renderer = target.getComponent<MeshRenderer>()) {
            renderer->material()->setColor(toColor(value));
            return true;
        }
        return false;
    }
    return false;
}

void FieldCodec<AnimationCurve>::read(const Json& value, AnimationCurve& out, FieldReadContext& context) {
    // Read into a local curve, so that out keeps its old value when a check below fails.
    AnimationCurve curve;
    detail::readRecordFields(fieldsOf<AnimationCurve>(), &curve, value, context);
    // Taken after the fields are read, since the property decides the key size.
    const std::size_t channels = static_cast<std::size_t>(channelCount(curve.property));
    for (std::size_t i = 0; i < curve.keys.size(); ++i) {
        FieldPath path(context, "keys");
        FieldPath index(context, "[" + std::to_string(i) + "]");
        if (curve.keys[i].value.size() != channels) {
            context.error("a key of this property holds " + std::to_string(channels) + " numbers");
            return;
        }
        // Equal times pass, so a step can be written as two keys at one time.
        if (i > 0 && curve.keys[i].time < curve.keys[i - 1].time) {
            context.error("keys must be in time order");
            return;
        }
    }
    out = std::move(curve);
}

float AnimationClip::length() const {
    float length = 0;
    for (const auto& curve : curves) {
        if (!curve.keys.empty()) {
            // The last key is the latest because keys are in time order; a clip without keys has
            // length 0.
            length = std::max(length, curve.keys.back().time);
        }
    }
    return length;
}

void AnimationClip::describe(Describer<AnimationClip>& d) {
    d.field("loop", &AnimationClip::loop).field("curves", &AnimationClip::curves);
}

} // namespace platform
