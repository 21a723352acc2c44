#pragma once

#include <span>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/scene3d/Light.h"

namespace Tessaro::inGame {

// Changes one light when the line enters its volume, stopped or not: its kind and shadows at
// once, range, spot angle, colour, intensity and shadow strength over Time. Its tweens run
// by themselves, and a revival leaves the light as it is.
class LightChanger : public platform::Component {
public:
    // The engine's light kinds carry the same names and numbers level data uses.
    using LightType = platform::LightType;
    enum class ShadowType { NoShadow, HardShadow, SoftShadow };

    platform::Ref<platform::Light> Light;
    LightType Type = LightType::Point;
    float LightRange = 10;
    float SpotAngle = 30;
    platform::Color LightColor{1, 1, 1, 1};
    float Intensity = 1;
    ShadowType shadowType = ShadowType::HardShadow;
    float ShadowStrength = 0.5f;
    int Ease = 4;
    float Time = 0;

    void onTriggerEnter(const platform::Contact& other) override;

    // Authoring ("GetDataFromLight"): copies the light into the fields; logs an error and
    // changes nothing without a light.
    void Get();

    static void describe(platform::Describer<LightChanger>& d);
};

std::span<const platform::EnumName<LightChanger::ShadowType>> enumNames(LightChanger::ShadowType);

} // namespace Tessaro::inGame
