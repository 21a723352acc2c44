/*
 * Registers the light component, gives its type and shadow modes their text names, and lists its
 * fields for level data; it computes no lighting.
 */
#include "platform/scene3d/Light.h"

#include <array>

#include "platform/core/Registration.h"

namespace platform {

namespace {

constexpr std::array<EnumName<LightType>, 3> kTypes{{
    {"Directional", LightType::Directional},
    {"Point", LightType::Point},
    {"Spot", LightType::Spot},
}};
constexpr std::array<EnumName<LightShadows>, 3> kShadows{{
    {"None", LightShadows::None},
    {"Hard", LightShadows::Hard},
    {"Soft", LightShadows::Soft},
}};

const RegisterComponent<Light> registration{"Light"};

} // namespace

// The parameter is unnamed because its type alone selects the overload. The returned span points
// into a constant array with static storage, so callers may keep it.
std::span<const EnumName<LightType>> enumNames(LightType) { return kTypes; }
std::span<const EnumName<LightShadows>> enumNames(LightShadows) { return kShadows; }

void Light::describe(Describer<Light>& d) {
    d.field("type", &Light::type)
        .field("range", &Light::range)
        .field("spotAngle", &Light::spotAngle)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("shadows", &Light::shadows)
        .field("shadowStrength", &Light::shadowStrength);
}

} // namespace platform
