#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/math/Color.h"
#include "platform/scene3d/RenderSettings.h"

namespace Tessaro::inGame {

// Changes the scene's fog when the line enters its volume, stopped or not: the switch and
// the mode at once, colour, distances and density over Time. Its tweens run by themselves;
// a checkpoint's revival puts back only the colour and the linear distances.
class FogChanger : public platform::Component {
public:
    // The engine's fog modes carry the same names and numbers level data uses.
    using FogMode = platform::SceneFogMode;

    // The play mode under NowPlayingMode that pulls the fog in.
    static constexpr int kNearFogPlayingMode = 3;

    bool EnableFog = true;
    FogMode Mode = FogMode::Linear;
    platform::Color FogColor{1, 1, 1, 1};
    float FogStart = 0;
    // In the near-fog play mode each entry pulls it in by 30 while it is above 45, and keeps it.
    float FogEnd = 75;
    float FogDensity = 0.02f;
    int Ease = 4;
    float Time = 0;

    void onTriggerEnter(const platform::Contact& other) override;

    // Authoring ("GetFogData"): copies the scene's fog into the fields.
    void Get();
    // Authoring ("GetFogColorFromCameraChanger"): takes FogColor from the CameraChanger on
    // the same object; logs an error and changes nothing without one.
    void Get2();

    static void describe(platform::Describer<FogChanger>& d);
};

} // namespace Tessaro::inGame
