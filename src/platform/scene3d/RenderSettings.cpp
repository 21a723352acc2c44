/*
 * Connects the "fog", "skybox" and "ambientLight" keys of a scene file to the render settings held
 * by the World. Each registration gives a key, a default and a function that stores the value
 * through renderSettings(), the same access game code uses, so later changes in code overwrite
 * what the scene set.
 */
#include "platform/scene3d/RenderSettings.h"

#include <array>

#include "platform/core/SceneSetting.h"
#include "platform/core/World.h"

namespace platform {

namespace {

constexpr std::array<EnumName<SceneFogMode>, 3> kFogModes{{
    {"Linear", SceneFogMode::Linear},
    {"Exponential", SceneFogMode::Exponential},
    {"ExponentialSquared", SceneFogMode::ExponentialSquared},
}};

const RegisterSceneSetting<FogSettings> fogSetting{
    "fog", FogSettings{}, [](World& world, const FogSettings& fog) { renderSettings(world).fog = fog; }};
const RegisterSceneSetting<MaterialRef> skyboxSetting{
    "skybox", nullptr, [](World& world, const MaterialRef& skybox) { renderSettings(world).skybox = skybox; }};
// The default is taken from a fresh RenderSettings, so the colour is stated once, in the header.
const RegisterSceneSetting<Color> ambientSetting{
    "ambientLight", RenderSettings{}.ambientLight,
    [](World& world, const Color& ambient) { renderSettings(world).ambientLight = ambient; }};

} // namespace

std::span<const EnumName<SceneFogMode>> enumNames(SceneFogMode) { return kFogModes; }

void FogSettings::describe(Describer<FogSettings>& d) {
    d.field("enabled", &FogSettings::enabled)
        .field("mode", &FogSettings::mode)
        .field("color", &FogSettings::color)
        .field("start", &FogSettings::start)
        .field("end", &FogSettings::end)
        .field("density", &FogSettings::density);
}

void RenderSettings::describe(Describer<RenderSettings>& d) {
    d.field("fog", &RenderSettings::fog)
        .field("skybox", &RenderSettings::skybox)
        .field("ambientLight", &RenderSettings::ambientLight);
}

// Returns a reference into the World's system, so writes take effect in place; it must not outlive
// that World.
RenderSettings& renderSettings(World& world) { return world.system<RenderSettingsSystem>().settings(); }

} // namespace platform
