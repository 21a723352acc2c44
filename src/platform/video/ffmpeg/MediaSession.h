#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioStream.h"
#include "platform/video/VideoClip.h"

namespace platform {

class MediaReader;

// One clip decoding for one player: a thread reads the media file and decodes a few frames
// ahead into a small bounded queue (it waits while the queue is full), and writes the sound
// into a ring the mixer plays. The frame thread takes the frames it reaches and never waits
// longer than it is told to.
class MediaSession {
public:
    struct Picture {
        std::int64_t index = -1;
        std::vector<std::uint8_t> rgba;
    };

    MediaSession(const VideoClip& clip, std::filesystem::path file);
    ~MediaSession();
    MediaSession(const MediaSession&) = delete;
    MediaSession& operator=(const MediaSession&) = delete;

    const VideoClip& clip() const { return clip_; }

    // The newest decoded picture of index FRAME or below, waiting up to WAIT for FRAME itself;
    // null when nothing new up to FRAME came. Valid until the next call.
    const Picture* pictureFor(std::int64_t frame, std::chrono::milliseconds wait);
    // Back to the first frame: the queue empties, the sound starts over in a new stream.
    void restart();
    std::shared_ptr<AudioStream> sound();
    // Why the media cannot be played; empty while nothing went wrong.
    std::string failure();
    // Once every picture was decoded and taken, the index of the last (-1: there was none);
    // empty while more may come.
    std::optional<std::int64_t> lastFrame();

private:
    void run();
    // Decodes until the end, a restart or the stop; false when the media cannot be played.
    bool decode(MediaReader& reader);
    void fail(const std::string& why);
    bool interrupted() const { return stopping_ || restartPending_; }
    // A buffer to decode into, once the queue has room; null when interrupted while waiting.
    std::unique_ptr<Picture> freePicture();
    void push(std::unique_ptr<Picture> picture);
    void writeSound(std::span<const std::int16_t> stereo);

    const VideoClip clip_;
    const std::filesystem::path file_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Picture>> queue_;  // decoded, oldest first
    std::vector<std::unique_ptr<Picture>> spare_; // buffers to reuse
    std::shared_ptr<AudioStream> sound_;
    std::string failure_;
    bool stopping_ = false;
    bool restartPending_ = false;
    bool ended_ = false; // the thread has decoded everything it will
    std::int64_t lastDecoded_ = -1;

    std::unique_ptr<Picture> shown_; // frame thread only
    std::thread thread_;
};

} // namespace platform
