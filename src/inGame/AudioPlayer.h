#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace Tessaro::inGame {

// Plays a sound once when the running line enters its volume. Not undone by a revival.
class AudioPlayer : public platform::Component {
public:
    platform::Asset<platform::AudioClip> MainClip;
    platform::Ref<platform::AudioSource> MainSource;

    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<AudioPlayer>& d);
};

} // namespace Tessaro::inGame
