/*
 * Drives one main voice and a list of one-shot voices in the mixer on behalf of a component.
 * voice_ is just a handle: the mixer holds the live position, which mainStatus() fetches, and
 * startFrame_ stands in while no voice is alive. Playing, un-pausing and seeking also record a cue
 * that pairs the clip position with the world's time. Calls that start sound go through system(),
 * while those that adjust or silence it settle for a system that already exists.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"

namespace platform {
namespace {

const RegisterComponent<AudioSource> registration{"AudioSource"};

} // namespace

void AudioSource::describe(Describer<AudioSource>& d) {
    d.field("clip", &AudioSource::clip_)
        .field("volume", &AudioSource::volume_)
        .field("loop", &AudioSource::loop_)
        .field("playOnAwake", &AudioSource::playOnAwake_)
        .method("Play", &AudioSource::play)
        .method("Pause", &AudioSource::pause)
        .method("UnPause", &AudioSource::unPause)
        .method("Stop", &AudioSource::stop);
}

AudioSystem& AudioSource::system() { return world().system<AudioSystem>(); }

AudioSystem* AudioSource::existingSystem() { return world().findSystem<AudioSystem>(); }

// A default status stands for both no voice and no audio system, so callers need no separate check
// for either.
VoiceStatus AudioSource::mainStatus() {
    AudioSystem* audio = voice_ ? existingSystem() : nullptr;
    return audio ? audio->engine().mixer().status(voice_, audio->engine().nowNanos()) : VoiceStatus{};
}

void AudioSource::setClip(Asset<AudioClip> clip) {
    // The old voice is stopped before its handle is dropped, because nothing could reach it
    // afterwards. One-shots play on.
    if (voice_) {
        if (AudioSystem* audio = existingSystem()) {
            audio->engine().mixer().stop(voice_);
        }
        voice_ = {};
    }
    startFrame_ = 0;
    clip_ = std::move(clip);
}

void AudioSource::setVolume(float volume) {
    volume_ = volume;
    // Reaches the main voice only; a one-shot keeps the volume worked out when it was started.
    if (AudioSystem* audio = voice_ ? existingSystem() : nullptr) {
        audio->engine().mixer().setVolume(voice_, volume);
    }
}

void AudioSource::setLoop(bool loop) {
    loop_ = loop;
    if (AudioSystem* audio = voice_ ? existingSystem() : nullptr) {
        audio->engine().mixer().setLooping(voice_, loop);
    }
}

// There are three cases: without a live voice a new one starts at startFrame_, a playing voice is
// left alone, and a held voice is resumed. A held voice at the end of a clip that does not loop is
// moved back to 0 first.
void AudioSource::play() {
    if (!clip_) {
        return;
    }
    Mixer& mixer = system().engine().mixer();
    const VoiceStatus now = mainStatus();
    if (!now.alive) {
        voice_ = mixer.start(clip_.resource, VoiceStart{.volume = volume_, .loop = loop_, .startFrame = startFrame_});
        setCue(startFrame_);
        return;
    }
    if (now.playing) {
        return;
    }
    if (!loop_ && now.positionFrames >= clip_->frames()) {
        mixer.seek(voice_, 0); // played out: play() starts it over
        setCue(0);
    } else {
        setCue(now.positionFrames);
    }
    mixer.resume(voice_);
}

void AudioSource::pause() {
    if (AudioSystem* audio = voice_ ? existingSystem() : nullptr) {
        audio->engine().mixer().pause(voice_);
    }
}

void AudioSource::unPause() {
    // Acts on a paused voice only, so unlike play() it cannot start a new one.
    if (const VoiceStatus now = mainStatus(); now.paused) {
        setCue(now.positionFrames);
        system().engine().mixer().resume(voice_);
    }
}

// Frame 96000, for example, is stored as 2.0 seconds beside the current world time.
void AudioSource::setCue(std::int64_t frame) { cue_ = Cue{secondsFromFrames(frame), world().time().time}; }

void AudioSource::stop() {
    if (AudioSystem* audio = existingSystem()) {
        Mixer& mixer = audio->engine().mixer();
        mixer.stop(voice_);
        for (const VoiceId shot : oneShots_) {
            mixer.stop(shot);
        }
    }
    // Handles and position are reset even when there is no audio system. With the handle gone, the
    // next play() starts a new voice instead of resuming this one.
    voice_ = {};
    oneShots_.clear();
    startFrame_ = 0;
}

bool AudioSource::isPlaying() { return mainStatus().playing; }

double AudioSource::time() {
    const VoiceStatus now = mainStatus();
    return secondsFromFrames(now.alive ? now.positionFrames : startFrame_);
}

void AudioSource::setTime(double seconds) {
    const std::int64_t frames = clip_ ? clip_->frames() : 0;
    // At 48000 frames a second, 1.5 seconds is frame 72000. Without a clip the upper bound is 0,
    // so the position can only be 0.
    const auto frame = std::clamp<std::int64_t>(std::llround(seconds * kOutputRate), 0, frames);
    setCue(frame);
    if (mainStatus().alive) {
        system().engine().mixer().seek(voice_, frame);
    } else {
        // With no voice to move, the frame waits here until play() starts one from it.
        startFrame_ = frame;
    }
}

void AudioSource::PlayOneShot(const Asset<AudioClip>& clip, float volumeScale) {
    if (!clip) {
        return;
    }
    AudioEngine& engine = system().engine();
    // Dropping finished shots whenever a new one is fired keeps the list from growing for as long
    // as the source lives.
    std::erase_if(oneShots_, [&](VoiceId shot) { return !engine.mixer().status(shot, engine.nowNanos()).alive; });
    const VoiceId shot = engine.mixer().start(clip.resource, VoiceStart{.volume = volume_ * volumeScale, .oneShot = true});
    if (shot) {
        oneShots_.push_back(shot);
    }
}

std::vector<float> AudioSource::spectrumData(int bins, int channel, SpectrumWindow window) {
    return system().engine().voiceSpectrum(voice_, channel, bins, window);
}

void AudioSource::onEnable() {
    // Applies each time the component is enabled, not just the first. As onDisable() puts the
    // position back to 0, a source enabled again starts over unless setTime() moved it in between.
    if (playOnAwake_) {
        play();
    }
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { stop(); }

} // namespace platform
