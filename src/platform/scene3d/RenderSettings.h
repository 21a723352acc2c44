#pragma once

#include <span>

#include "platform/core/FieldCodec.h"
#include "platform/core/WorldSystem.h"
#include "platform/math/Color.h"
#include "platform/scene3d/Material.h"

namespace platform {

class World;

enum class SceneFogMode { Linear, Exponential, ExponentialSquared };

std::span<const EnumName<SceneFogMode>> enumNames(SceneFogMode);

// Scene fog by distance d from the camera: linear (end - d) / (end - start), exponential
// exp(-density d), exponential squared exp(-(density d)^2); the result is the share of the
// surface colour kept, the rest is `color`.
struct FogSettings {
    bool enabled = false;
    SceneFogMode mode = SceneFogMode::Linear;
    Color color{0.5f, 0.5f, 0.5f, 1.0f};
    float start = 0.0f;
    float end = 300.0f;
    float density = 0.01f;

    static void describe(Describer<FogSettings>& d);
};

// The look of a whole scene.
struct RenderSettings {
    FogSettings fog;
    MaterialRef skybox;  // null: the renderer's plain sky gradient
    Color ambientLight{0.21f, 0.23f, 0.26f, 1.0f};

    static void describe(Describer<RenderSettings>& d);
};

// Holds the World's render settings. Each scene file sets them through its "settings"
// block: "fog" (the record above), "skybox" (a material path) and "ambientLight"; keys a
// scene leaves out take the defaults above when it loads, so nothing leaks from the
// previous scene (fields left out of "fog" take theirs too).
class RenderSettingsSystem : public WorldSystem {
public:
    explicit RenderSettingsSystem(World&) {}

    RenderSettings& settings() { return settings_; }
    const RenderSettings& settings() const { return settings_; }

private:
    RenderSettings settings_;
};

// Shorthand for world.system<RenderSettingsSystem>().settings().
RenderSettings& renderSettings(World& world);

} // namespace platform
