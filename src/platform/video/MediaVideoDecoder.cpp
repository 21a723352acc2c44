/*
 * Keeps one decoding session per texture and passes the pictures it yields to the sink. present()
 * finds or makes the texture's target, restarts its session when frames go backwards, asks for the
 * picture and logs a failure once; sound() reads from that same session, so it has nothing until
 * present() has run for the texture. release() drops the target together with its session.
 */
#include "platform/video/MediaVideoDecoder.h"

#include "platform/core/Asset.h"
#include "platform/core/Log.h"
#include "platform/video/VideoClip.h"
#include "platform/video/ffmpeg/MediaSession.h"

namespace platform {

MediaVideoDecoder::MediaVideoDecoder(VideoFrameSink& sink, Options options)
    : sink_(sink), options_(options) {}

// Defined here, where MediaSession is a complete type, because the unique_ptr in Target needs that
// to destroy it.
MediaVideoDecoder::~MediaVideoDecoder() = default;

void MediaVideoDecoder::reportOnce(const std::string& media, const std::string& why) {
    if (reported_.insert(media).second) {
        Log::write("video '" + media + "': " + why);
    }
}

MediaVideoDecoder::Target* MediaVideoDecoder::targetFor(const VideoClip& clip, const Texture& texture) {
    auto found = targets_.find(&texture);
    if (found != targets_.end() && found->second.media == clip.media && found->second.width == clip.width &&
        found->second.height == clip.height) {
        return &found->second;
    }
    Target target{clip.media, clip.width, clip.height, -1, nullptr};
    if (clip.media.empty()) {
        reportOnce(clip.media, "the clip names no media file; it shows nothing");
    } else if (const auto file = AssetPaths::resolve(clip.media)) {
        target.session = std::make_unique<MediaSession>(clip, *file);
    } else {
        reportOnce(clip.media, "no such file in the asset folders; it shows nothing");
    }
    // A target without a session is stored too, so the file is not looked up again on each frame.
    // Assigning over an entry destroys the old session, and map nodes stay put, so the returned
    // pointer holds until the entry is erased.
    return &(targets_.insert_or_assign(&texture, std::move(target)).first->second);
}

void MediaVideoDecoder::present(const VideoClip& clip, std::int64_t frame, const Texture& texture) {
    Target& target = *targetFor(clip, texture);
    if (!target.session) {
        return;
    }
    // A loop goes from, say, frame 899 to 0; the initial -1 keeps a first frame from restarting.
    if (frame < target.lastFrame) {
        target.session->restart();
    }
    target.lastFrame = frame;
    const MediaSession::Picture* picture = target.session->pictureFor(frame, options_.frameWait);
    if (const std::string why = target.session->failure(); !why.empty()) {
        reportOnce(clip.media, why + "; it shows nothing");
    } else if (const auto last = target.session->lastFrame(); last && *last < frame) {
        reportOnce(clip.media, "the media ends at frame " + std::to_string(*last) + ", before the clip's " +
                                   std::to_string(clip.frameCount) + " frames; the last picture stays");
    }
    // With no picture ready the sink is not called for this frame.
    if (picture) {
        sink_.showFrame(texture, clip.width, clip.height, picture->rgba);
    }
}

std::shared_ptr<AudioStream> MediaVideoDecoder::sound(const Texture& texture) {
    const auto found = targets_.find(&texture);
    return found != targets_.end() && found->second.session ? found->second.session->sound() : nullptr;
}

void MediaVideoDecoder::release(const Texture& texture) {
    targets_.erase(&texture);
}

} // namespace platform
