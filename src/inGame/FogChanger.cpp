/*
 * Carries fog values both ways: an entry sends the fields to the scene's render settings, while
 * Get and Get2 fill the fields. The tweens take their targets from the fields, so the play mode's
 * adjustment is made to FogEnd before they start.
 */
#include "inGame/FogChanger.h"

#include "inGame/CameraChanger.h"
#include "inGame/EnteringLine.h"
#include "main/PlayerRecords.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene3d/RenderTweens.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::inGame {

namespace {

const platform::RegisterComponent<FogChanger> registration{"FogChanger"};

constexpr float kNearFogPull = 30;
constexpr float kNearFogFloor = 45;

} // namespace

void FogChanger::onTriggerEnter(const platform::Contact& other) {
    if (enteringLine(other) == nullptr) {
        return;
    }
    platform::FogSettings& fog = platform::renderSettings(world()).fog;
    fog.enabled = EnableFog;
    fog.mode = Mode;
    // Read anew at each entry, so a play mode changed in between counts.
    const int playingMode = main::PlayerRecords().store().getInt(main::PreferenceKeys::NowPlayingMode);
    // The floor is tested before the pull and does not limit the result. The default 75 becomes 45
    // and then stays, while 100 becomes 70 and, at the next entry, 40. FogStart is not moved
    // along, so the distance between the two shrinks.
    if (playingMode == kNearFogPlayingMode && FogEnd > kNearFogFloor) {
        FogEnd -= kNearFogPull;
    }
    auto& tweens = world().system<platform::TweenSystem>();
    tweens.play(platform::tweenFogColor(world(), FogColor, Time).withEase(Ease));
    tweens.play(platform::tweenFogStart(world(), FogStart, Time).withEase(Ease));
    tweens.play(platform::tweenFogEnd(world(), FogEnd, Time).withEase(Ease));
    tweens.play(platform::tweenFogDensity(world(), FogDensity, Time).withEase(Ease));
}

void FogChanger::Get() {
    // During a fade this reads the values reached so far, not the ones the fade is heading for.
    const platform::FogSettings& fog = platform::renderSettings(world()).fog;
    EnableFog = fog.enabled;
    Mode = fog.mode;
    FogColor = fog.color;
    FogStart = fog.start;
    FogEnd = fog.end;
    FogDensity = fog.density;
}

void FogChanger::Get2() {
    const CameraChanger* changer = getComponent<CameraChanger>();
    if (changer == nullptr) {
        platform::Log::write("无CameraChanger脚本！");
        return;
    }
    // This is the colour the changer will fade the background to, not the one the camera shows
    // now.
    FogColor = changer->BackgroundColor;
}

void FogChanger::describe(platform::Describer<FogChanger>& d) {
    d.field("EnableFog", &FogChanger::EnableFog)
        .field("Mode", &FogChanger::Mode)
        .field("FogColor", &FogChanger::FogColor)
        .field("FogStart", &FogChanger::FogStart)
        .field("FogEnd", &FogChanger::FogEnd)
        .field("FogDensity", &FogChanger::FogDensity)
        .field("Ease", &FogChanger::Ease)
        .field("Time", &FogChanger::Time)
        .method("Get", &FogChanger::Get)
        .method("Get2", &FogChanger::Get2);
}

} // namespace Tessaro::inGame
