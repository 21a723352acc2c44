/*
 * Hands MainClip to MainSource and starts it when the running line enters; no flag remembers an
 * earlier entry, so coming back in plays it again.
 */
#include "inGame/AudioPlayer.h"

#include "inGame/LineEntry.h"
#include "platform/core/Registration.h"

namespace Tessaro::inGame {

namespace {

const platform::RegisterComponent<AudioPlayer> registration{"AudioPlayer"};

} // namespace

void AudioPlayer::describe(platform::Describer<AudioPlayer>& d) {
    d.field("MainClip", &AudioPlayer::MainClip).field("MainSource", &AudioPlayer::MainSource);
}

void AudioPlayer::onTriggerEnter(const platform::Contact& other) {
    platform::AudioSource* source = MainSource.get();
    // An entry with no source to play on ends silently.
    if (runningLine(other) == nullptr || source == nullptr) {
        return;
    }
    source->setClip(MainClip);
    source->PlayOneShot(MainClip);
}

} // namespace Tessaro::inGame
