/*
 * Retargets one light when the line enters the volume, and can also copy that light's present
 * state back into the fields. An entry writes the kind and shadow mode directly and hands the
 * remaining values to the TweenSystem as separate tweens, whose handles are not kept. Get runs the
 * other way, from light to fields. Both directions translate shadow modes through one shared
 * table.
 */
#include "inGame/LightChanger.h"

#include <array>
#include <utility>

#include "inGame/EnteringLine.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene3d/RenderTweens.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::inGame {

namespace {

const platform::RegisterComponent<LightChanger> registration{"LightChanger"};

using ShadowType = LightChanger::ShadowType;

constexpr std::array<platform::EnumName<ShadowType>, 3> kShadowTypes{{
    {"NoShadow", ShadowType::NoShadow},
    {"HardShadow", ShadowType::HardShadow},
    {"SoftShadow", ShadowType::SoftShadow},
}};

// Read in both directions: onTriggerEnter searches by the first member, Get by the second. Each
// value must stay unique on its side, because neither loop stops at a match and a later duplicate
// would win.
constexpr std::array<std::pair<ShadowType, platform::LightShadows>, 3> kShadowKinds{{
    {ShadowType::NoShadow, platform::LightShadows::None},
    {ShadowType::HardShadow, platform::LightShadows::Hard},
    {ShadowType::SoftShadow, platform::LightShadows::Soft},
}};

} // namespace

// The argument's value is ignored; its type alone selects this overload. The span points at static
// storage, so it stays valid after the return.
std::span<const platform::EnumName<ShadowType>> enumNames(ShadowType) {
    return kShadowTypes;
}

void LightChanger::onTriggerEnter(const platform::Contact& other) {
    platform::Light* light = Light.get();
    if (enteringLine(other) == nullptr || light == nullptr) {
        return;
    }
    auto& tweens = world().system<platform::TweenSystem>();
    light->type = Type;
    // These tweens are played one by one rather than appended to a sequence, so they run side by
    // side, sharing Time and Ease.
    tweens.play(platform::tweenLightRange(*light, LightRange, Time).withEase(Ease));
    tweens.play(platform::tweenSpotAngle(*light, SpotAngle, Time).withEase(Ease));
    tweens.play(platform::tweenLightColor(*light, LightColor, Time).withEase(Ease));
    tweens.play(platform::tweenLightIntensity(*light, Intensity, Time).withEase(Ease));
    // A shadow mode has no in-between values to tween, so it switches at once. HardShadow, for
    // instance, sets LightShadows::Hard; a value without a table row would leave the light's mode
    // alone.
    for (const auto& [type, kind] : kShadowKinds) {
        if (type == shadowType) {
            light->shadows = kind;
        }
    }
    tweens.play(platform::tweenShadowStrength(*light, ShadowStrength, Time).withEase(Ease));
}

void LightChanger::Get() {
    const platform::Light* light = Light.get();
    if (light == nullptr) {
        platform::Log::write("未选择光照！");
        return;
    }
    Type = light->type;
    LightRange = light->range;
    SpotAngle = light->spotAngle;
    LightColor = light->color;
    Intensity = light->intensity;
    // The reverse lookup: a light with LightShadows::Soft yields SoftShadow. Without a match
    // shadowType keeps its old value.
    for (const auto& [type, kind] : kShadowKinds) {
        if (kind == light->shadows) {
            shadowType = type;
        }
    }
    ShadowStrength = light->shadowStrength;
}

void LightChanger::describe(platform::Describer<LightChanger>& d) {
    d.field("Light", &LightChanger::Light)
        .field("Type", &LightChanger::Type)
        .field("LightRange", &LightChanger::LightRange)
        .field("SpotAngle", &LightChanger::SpotAngle)
        .field("LightColor", &LightChanger::LightColor)
        .field("Intensity", &LightChanger::Intensity)
        .field("shadowType", &LightChanger::shadowType)
        .field("ShadowStrength", &LightChanger::ShadowStrength)
        .field("Ease", &LightChanger::Ease)
        .field("Time", &LightChanger::Time)
        .method("Get", &LightChanger::Get);
}

} // namespace Tessaro::inGame
