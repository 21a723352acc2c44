#pragma once

#include <cstdint>
#include <memory>

namespace platform {

struct VideoClip;
class AudioStream;
class Texture;

// Turns frames of a clip into pictures in a texture. The players keep time; the decoder is
// told each frame they reach, in order, with the texture it must show in. A frame before the
// last one told (a loop, a replay) starts the clip over.
class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;
    virtual void present(const VideoClip& clip, std::int64_t frame, const Texture& target) = 0;
    // The sound of what shows in TARGET, written as it is decoded; null while there is none
    // (no audio track, a backend without sound). Starting over makes a new stream.
    virtual std::shared_ptr<AudioStream> sound(const Texture& /*target*/) { return nullptr; }
    // The player showing in TARGET stopped or went away: what was decoded for it goes.
    virtual void release(const Texture& /*target*/) {}
};

// Decodes nothing and counts the frames it was asked for: headless runs and tests.
class NullVideoDecoder final : public VideoDecoder {
public:
    void present(const VideoClip&, std::int64_t, const Texture&) override { ++framesPresented_; }
    std::int64_t framesPresented() const { return framesPresented_; }

private:
    std::int64_t framesPresented_ = 0;
};

} // namespace platform
