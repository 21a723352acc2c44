#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/video/VideoClip.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace platform {

// A media file open for decoding through FFmpeg: its video stream scaled to RGBA8 at the
// clip's size, its first audio stream (when there is one) converted to stereo 16-bit PCM at
// the mixer's rate. Reads local files only: a media file cannot name a URL or another file.
class MediaReader {
public:
    // Null with the reason in ERROR when FILE cannot be read or holds no video.
    static std::unique_ptr<MediaReader> open(const std::filesystem::path& file, const VideoClip& clip,
                                             std::string& error);
    ~MediaReader();
    MediaReader(const MediaReader&) = delete;
    MediaReader& operator=(const MediaReader&) = delete;

    bool hasSound() const { return audio_ != nullptr; }

    // Where decoded output goes: the frame number at the clip's rate, and a buffer of
    // width * height * 4 bytes the picture is written into (empty span: the reader skips it).
    struct Output {
        std::function<std::span<std::uint8_t>(std::int64_t frame)> pictureBuffer;
        std::function<void(std::int64_t frame)> pictureDone;
        std::function<void(std::span<const std::int16_t> stereo)> sound;
    };
    enum class Step { More, End, Failed };
    // Reads and decodes the next packet (at the end, what the decoders still hold).
    Step step(const Output& out);
    std::string errorText() const { return error_; }
    // Back to the first frame; false when the file cannot seek.
    bool rewind();

private:
    MediaReader(const VideoClip& clip) : clip_(clip) {}
    bool openStreams(std::string& error);
    bool drain(AVCodecContext* codec, const Output& out);
    bool takePicture(const Output& out);
    bool takeSound(const Output& out);

    VideoClip clip_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
    SwrContext* resampler_ = nullptr;
    std::vector<std::int16_t> pcm_;
    std::int64_t lastFrame_ = -1;
    bool flushed_ = false;
    std::string error_;
};

} // namespace platform
