#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/core/FieldCodec.h"

namespace platform {

class GameObject;

// What a curve drives on its target object, and how many numbers each key holds:
// LocalPosition, LocalEulerAngles, LocalScale 3; Active 1 (on at 0.5 and above);
// GroupAlpha 1 (the CanvasGroup's alpha); GraphicColor 4 (Text, Image or RawImage tint);
// MaterialColor 4 (the main colour of the MeshRenderer's own material copy).
enum class AnimatedProperty { LocalPosition, LocalEulerAngles, LocalScale, Active, GroupAlpha, GraphicColor, MaterialColor };

std::span<const EnumName<AnimatedProperty>> enumNames(AnimatedProperty);
int channelCount(AnimatedProperty property);

struct AnimationKey {
    float time = 0;  // seconds into the clip
    std::vector<float> value;

    static void describe(Describer<AnimationKey>& d);
};

// One animated value. `path` names the target below the animator's object ("Box/Label",
// as Transform::find reads it); empty is the animator's object itself. Values run linearly
// between keys and hold the first and last key's value outside them.
struct AnimationCurve {
    std::string path;
    AnimatedProperty property = AnimatedProperty::LocalPosition;
    std::vector<AnimationKey> keys;

    // The value at TIME into OUT (channelCount numbers); false, writing nothing, when there
    // are no keys or a key holds the wrong count of numbers.
    bool sample(float time, float* out) const;
    // Writes VALUE to TARGET; false when TARGET lacks what the property needs.
    bool apply(GameObject& target, const float* value) const;

    static void describe(Describer<AnimationCurve>& d);
};

// A curve's keys must match its property and run forward in time; level data breaking
// that is reported when the scene loads.
template <>
struct FieldCodec<AnimationCurve> {
    static std::string typeName() { return "animation curve"; }
    static void read(const Json& value, AnimationCurve& out, FieldReadContext& context);
    static Json write(const AnimationCurve& value, const FieldWriteContext& context) {
        return detail::writeRecordFields(fieldsOf<AnimationCurve>(), &value, context);
    }
};

struct AnimationClip {
    bool loop = false;
    std::vector<AnimationCurve> curves;

    // The time of the last key of any curve.
    float length() const;

    static void describe(Describer<AnimationClip>& d);
};

} // namespace platform
