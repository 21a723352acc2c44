/*
 * Turns elapsed time into frame numbers for one player and keeps its sound voice in step. play(),
 * pause() and stop() mostly set playing_, time_ and frame_; the work happens when the VideoSystem
 * calls advance(), then presents the frame, then calls followSound(), which compares the decoder's
 * stream with the one now playing. outputTexture() is the key the decoder knows this player by, so
 * presenting, sound and release all go through it.
 */
#include "platform/video/VideoPlayback.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/video/VideoSystem.h"

namespace platform {

namespace {

constexpr std::array<EnumName<VideoRenderMode>, 4> kRenderModes{{
    {"CameraFarPlane", VideoRenderMode::CameraFarPlane},
    {"CameraNearPlane", VideoRenderMode::CameraNearPlane},
    {"RenderTexture", VideoRenderMode::RenderTexture},
    {"MaterialOverride", VideoRenderMode::MaterialOverride},
}};

const RegisterComponent<VideoPlayback> registration{"VideoPlayback"};

// Frame times summed from frame steps land a hair short of whole frames; do not lose one.
std::int64_t frameAt(double seconds, double frameRate) {
    // Three steps of 1/30 s may sum to 0.0999999999 s, which at 30 frames a second is 2.999999997:
    // the margin makes it frame 3, not 2.
    return static_cast<std::int64_t>(std::floor(seconds * frameRate + 1e-6));
}

} // namespace

std::span<const EnumName<VideoRenderMode>> enumNames(VideoRenderMode) { return kRenderModes; }

void VideoPlayback::onEnable() {
    // The result is not needed; the call is there so that the world has the system that drives
    // advance().
    world().system<VideoSystem>();
    // A player waiting for code to hand it a clip is normal: no complaint here.
    if (playOnAwake && clip) {
        play();
    }
}

bool VideoPlayback::checkTarget() const {
    switch (renderMode) {
    case VideoRenderMode::CameraFarPlane:
    case VideoRenderMode::CameraNearPlane:
        return targetCamera.get() != nullptr;
    case VideoRenderMode::RenderTexture:
        return targetTexture.get() != nullptr;
    case VideoRenderMode::MaterialOverride:
        return targetMaterialRenderer.get() != nullptr;
    }
    return false;
}

void VideoPlayback::play() {
    if (!clip) {
        Log::write("video on '" + gameObject().name() + "': play without a clip");
        return;
    }
    // Only logged: playing goes on, so frame() and time() still move for code that watches them.
    if (!checkTarget()) {
        Log::write("video on '" + gameObject().name() + "': the render mode has no target to show in");
    }
    world().system<VideoSystem>();
    playing_ = true;
}

void VideoPlayback::pause() { playing_ = false; }

// With frame_ at -1 the next advance() gives frame 0 without adding time, and the released decoder
// target is made anew for it.
void VideoPlayback::stop() {
    playing_ = false;
    time_ = 0;
    frame_ = -1;
    release();
}

// The VideoSystem skips disabled players, so followSound() would not pause the voice. playing_ is
// left alone: once enabled again, the player goes on from time_.
void VideoPlayback::onDisable() { holdSound(false); }

void VideoPlayback::onDestroy() { release(); }

void VideoPlayback::release() {
    // The voice stops before the decoder drops the session that feeds its stream.
    stopSound();
    VideoSystem* system = world().findSystem<VideoSystem>();
    const auto output = system ? outputTexture() : nullptr;
    if (output) {
        system->decoder().release(*output);
    }
}

void VideoPlayback::stopSound() {
    if (AudioSystem* audio = voice_ ? world().findSystem<AudioSystem>() : nullptr) {
        audio->engine().mixer().stop(voice_);
    }
    voice_ = {};
    sound_.reset();
    soundPlaying_ = false;
}

void VideoPlayback::holdSound(bool playing) {
    // The mixer hears only of changes, though followSound() calls this on every update.
    if (playing == soundPlaying_) {
        return;
    }
    soundPlaying_ = playing;
    if (AudioSystem* audio = voice_ ? world().findSystem<AudioSystem>() : nullptr) {
        Mixer& mixer = audio->engine().mixer();
        playing ? mixer.resume(voice_) : mixer.pause(voice_);
    }
}

void VideoPlayback::followSound(VideoDecoder& decoder) {
    const auto output = outputTexture();
    std::shared_ptr<AudioStream> sound = output ? decoder.sound(*output) : nullptr;
    // Streams are compared by identity. A null one, when the decoder has no sound for the texture
    // any more, also ends the old voice.
    if (sound != sound_) {
        // A new stream: the clip started over.
        stopSound();
        if (sound) {
            voice_ = world().system<AudioSystem>().engine().mixer().startStream(sound, VoiceStart{.paused = !playing_});
            sound_ = std::move(sound);
            soundPlaying_ = playing_;
        }
    }
    holdSound(playing_);
}

std::int64_t VideoPlayback::advance(double dt) {
    const VideoClip* playing = clip.get();
    if (!playing_ || !playing) {
        return -1;
    }
    // The first frame is shown at the current time_, without DT, since that time passed before
    // anything was on view.
    const bool first = frame_ < 0;
    if (!first) {
        time_ += dt;
    }
    auto reached = frameAt(time_, playing->frameRate);
    if (reached >= playing->frameCount) {
        if (isLooping) {
            // The overshoot is kept, so loops do not drift: at 30 frames a second and 900 frames,
            // 30.05 s becomes 0.05 s, frame 1. The drop from 899 to 1 is what tells the decoder to
            // start over.
            time_ = std::fmod(time_, playing->lengthSeconds());
            reached = frameAt(time_, playing->frameRate);
        } else {
            // Holds the last picture: frame 900 of 900 becomes 899, still returned below if it was
            // not shown yet. Clearing playing_ here lets the followSound() of the same update
            // pause the voice.
            reached = playing->frameCount - 1;
            playing_ = false;
        }
    }
    if (reached == frame_) {
        return -1;
    }
    frame_ = reached;
    return frame_;
}

std::shared_ptr<const Texture> VideoPlayback::outputTexture() const {
    if (renderMode == VideoRenderMode::RenderTexture) {
        return targetTexture.resource;
    }
    const VideoClip* current = clip.get();
    if (!current) {
        return nullptr;
    }
    // Made on first use and again when the clip changes, as the size comes from the clip. The
    // cache is mutable because this const getter fills it.
    if (ownTextureClip_ != current) {
        ownTexture_ = Texture::renderTarget(gameObject().name() + " video", current->width, current->height);
        ownTextureClip_ = current;
    }
    return ownTexture_;
}

void VideoPlayback::bindMaterialTarget() {
    MeshRenderer* renderer = targetMaterialRenderer.get();
    if (renderMode != VideoRenderMode::MaterialOverride || !renderer) {
        return;
    }
    auto output = outputTexture();
    // Set only on a difference, so a new own texture, or a material changed elsewhere, is picked
    // up at the next presented frame.
    if (renderer->material()->getTexture(targetMaterialProperty) != output) {
        renderer->material()->setTexture(targetMaterialProperty, output);
    }
}

void VideoPlayback::describe(Describer<VideoPlayback>& d) {
    d.field("clip", &VideoPlayback::clip)
        .field("renderMode", &VideoPlayback::renderMode)
        .field("targetCamera", &VideoPlayback::targetCamera)
        .field("targetCameraAlpha", &VideoPlayback::targetCameraAlpha)
        .field("targetTexture", &VideoPlayback::targetTexture)
        .field("targetMaterialRenderer", &VideoPlayback::targetMaterialRenderer)
        .field("targetMaterialProperty", &VideoPlayback::targetMaterialProperty)
        .field("playOnAwake", &VideoPlayback::playOnAwake)
        .field("isLooping", &VideoPlayback::isLooping);
}

} // namespace platform
