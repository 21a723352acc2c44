#pragma once

#include "platform/present/RenderResources.h"
#include "platform/video/VideoFrameSink.h"

namespace platform::present {

// Uploads a decoder's pictures into the render textures the bridge shows (RenderBridge::
// frameSink()). While no renderer is attached nothing shows them, and they are dropped.
class TextureFrameSink final : public VideoFrameSink {
public:
    void setResources(RenderResources* resources) { resources_ = resources; }

    void showFrame(const Texture& target, int width, int height, std::span<const std::uint8_t> rgba) override {
        if (resources_) {
            resources_->writePixels(target, width, height, rgba);
        }
    }

private:
    RenderResources* resources_ = nullptr;
};

} // namespace platform::present
