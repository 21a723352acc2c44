#pragma once

#include <span>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/math/Color.h"

namespace platform {

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

std::span<const EnumName<LightType>> enumNames(LightType);
std::span<const EnumName<LightShadows>> enumNames(LightShadows);

// A light at the object's world pose, shining along its local +z (directional and spot).
class Light : public Component {
public:
    LightType type = LightType::Directional;
    float range = 10.0f;      // point and spot, world units
    float spotAngle = 30.0f;  // spot, full cone angle in degrees
    Color color = Color::white();
    float intensity = 1.0f;
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.0f;  // 0 no darkening .. 1 full

    static void describe(Describer<Light>& d);
};

} // namespace platform
