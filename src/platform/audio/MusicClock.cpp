/*
 * Each frame asks the steady clock for its delta first, then searches the world for a source worth
 * following and bends that delta toward it. The search starts over every frame, so the only things
 * left behind are the gap and the following flag.
 */
#include "platform/audio/MusicClock.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/World.h"

namespace platform {

AudioSource* MusicClock::leadingMusic() const {
    auto* audio = world_.findSystem<AudioSystem>();
    const AudioDevice* device = audio ? &audio->engine().device() : nullptr;
    if (!device || device->followsFrameTime() || !device->heard()) {
        return nullptr;
    }
    AudioSource* leading = nullptr;
    for (AudioSource* source : world_.findComponents<AudioSource>()) {
        if (source->enabled() && source->clip() && source->isPlaying() &&
            (!leading || source->clip()->frames() > leading->clip()->frames())) {
            leading = source;
        }
    }
    return leading;
}

double MusicClock::nextFrameDelta() {
    const double steadyDelta = steady_.nextFrameDelta();
    AudioSource* music = leadingMusic();
    following_ = music != nullptr;
    if (!music) {
        gap_ = 0;
        return std::min(steadyDelta, kMaxFrameSeconds);
    }
    const AudioSource::Cue& cue = music->cue();
    // A cue of 2 s at world time 10 with the world now at 13 and a steady 0.016 expects 5.016.
    // Music at 5.020 leaves a gap of 0.004, clamped below to 0.0016, so the delta is 0.0176.
    const double musicTime = cue.seconds + (world_.time().time - cue.worldTime) + steadyDelta;
    gap_ = music->time() - musicTime;
    if (music->loop()) {
        // In a 60 s loop, music at 0.5 against a run at 60.48 gives -59.98, which becomes 0.02
        // instead of a huge step.
        gap_ = std::remainder(gap_, music->clip()->lengthSeconds()); // the music went round
    }
    if (std::abs(gap_) > kStepGap) {
        return std::max(0.0, steadyDelta + gap_);
    }
    return steadyDelta + std::clamp(gap_, -kMaxNudge * steadyDelta, kMaxNudge * steadyDelta);
}

} // namespace platform
