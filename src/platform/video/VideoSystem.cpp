/*
 * Drives each enabled player through one update: advance its time, present a new frame if there is
 * one, then match its sound.
 */
#include "platform/video/VideoSystem.h"

#include "platform/core/World.h"
#include "platform/video/VideoPlayback.h"

namespace platform {

void VideoSystem::animate(double deltaSeconds) {
    for (VideoPlayback* playback : world_.findComponents<VideoPlayback>()) {
        if (!playback->enabled()) {
            continue;
        }
        const std::int64_t frame = playback->advance(deltaSeconds);
        auto output = playback->outputTexture();
        if (frame >= 0 && output) {
            playback->bindMaterialTarget();
            decoder_->present(*playback->clip.get(), frame, *output);
        }
        // Runs even without a new frame, so pausing reaches the voice, and after present(), which
        // may have started a new stream.
        playback->followSound(*decoder_);
    }
}

} // namespace platform
