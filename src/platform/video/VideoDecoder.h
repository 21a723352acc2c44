#pragma once

#include <cstdint>
#include <memory>

namespace platform {

struct VideoClip;
class Texture;

// Turns frames of a clip into pictures in a texture. The players keep time; the decoder is
// told each frame they reach, in order, with the texture it must show in.
class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;
    virtual void present(const VideoClip& clip, std::int64_t frame, const Texture& target) = 0;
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
