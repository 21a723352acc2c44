#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/video/VideoDecoder.h"
#include "platform/video/VideoFrameSink.h"

namespace platform {

class MediaSession;

// Decodes the media file a clip names (found through the asset folders; WebM, Matroska, MP4,
// Ogg and whatever else the system's codecs read) to RGBA8 at the clip's size, and hands each
// frame reached to the sink. One decoding thread per target decodes a few frames ahead of the
// player, so present() only waits when a frame is late, and then at most frameWait: a picture
// later than that shows at a later frame (as does the first, while the file opens), so a slow
// decode costs the video its smoothness, never the game its frame rate. Media that is
// missing, unreadable or not a video is logged once, with the reason, and shows nothing.
class MediaVideoDecoder final : public VideoDecoder {
public:
    struct Options {
        std::chrono::milliseconds frameWait{5};
    };

    MediaVideoDecoder(VideoFrameSink& sink, Options options);
    explicit MediaVideoDecoder(VideoFrameSink& sink) : MediaVideoDecoder(sink, Options{}) {}
    ~MediaVideoDecoder() override;
    MediaVideoDecoder(const MediaVideoDecoder&) = delete;
    MediaVideoDecoder& operator=(const MediaVideoDecoder&) = delete;

    void present(const VideoClip& clip, std::int64_t frame, const Texture& target) override;
    std::shared_ptr<AudioStream> sound(const Texture& target) override;
    void release(const Texture& target) override;

private:
    // What decodes for one texture; no session when the clip's media cannot be found.
    struct Target {
        std::string media;
        int width = 0;
        int height = 0;
        std::int64_t lastFrame = -1;
        std::unique_ptr<MediaSession> session;
    };

    // The texture's target for CLIP, made anew when the texture shows another clip.
    Target* targetFor(const VideoClip& clip, const Texture& texture);
    void reportOnce(const std::string& media, const std::string& why);

    VideoFrameSink& sink_;
    Options options_;
    std::map<const Texture*, Target> targets_;
    std::set<std::string> reported_;
};

} // namespace platform
