#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"

namespace platform {
class AudioSource;
}

namespace Tessaro::main {
class MainLine;
}

namespace Tessaro::inGame {

// An invisible wall, or a water volume (IsBaseWater), that ends the run of a line falling
// into it, unless the line is halted, in its ending or invincible. Water splashes after the
// game over, on a sound source made from DefalutSource at creation.
class AirWall : public platform::Component {
public:
    bool IsBaseWater = false;
    // Template of the splash's sound source.
    platform::TemplateRef DefalutSource;
    // The line, found at creation.
    platform::Ref<main::MainLine> Player;
    // The splash source, made at creation for water.
    platform::Ref<platform::AudioSource> MainSource;
    platform::Asset<platform::AudioClip> WaterSound;

    void onCreate() override;
    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<AirWall>& d);
};

} // namespace Tessaro::inGame
