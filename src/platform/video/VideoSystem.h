#pragma once

#include <memory>

#include "platform/core/WorldSystem.h"
#include "platform/video/VideoDecoder.h"

namespace platform {

class World;

// Keeps time for every active, enabled VideoPlayback once a frame in the animation phase
// and hands each new frame to its decoder: the null decoder (headless runs and tests, which
// must replay bit for bit) until the game's play mode sets the media decoder.
class VideoSystem : public WorldSystem {
public:
    explicit VideoSystem(World& world) : world_(world), decoder_(std::make_unique<NullVideoDecoder>()) {}
    int order() const override { return 350; }
    void animate(double deltaSeconds) override;

    VideoDecoder& decoder() { return *decoder_; }
    void setDecoder(std::unique_ptr<VideoDecoder> decoder) { decoder_ = std::move(decoder); }

private:
    World& world_;
    std::unique_ptr<VideoDecoder> decoder_;
};

} // namespace platform
