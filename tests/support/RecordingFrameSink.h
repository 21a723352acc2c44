/*
 * Copies the pixels of each frame it is handed into a growing list, so a test can inspect them
 * after the decoder has reused its buffer.
 */
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/video/VideoFrameSink.h"

namespace corvalis_test {

// Keeps a copy of every picture a video decoder shows, in order.
class RecordingFrameSink final : public platform::VideoFrameSink {
public:
    struct Shown {
        const platform::Texture* target = nullptr;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;

        const std::uint8_t* pixel(int x, int y) const {
            // Rows are packed at four bytes a pixel: at width 64, pixel (2, 1) starts at byte (64
            // + 2) * 4 = 264.
            return &rgba[static_cast<std::size_t>((y * width + x) * 4)];
        }
    };

    void showFrame(const platform::Texture& target, int width, int height,
                   std::span<const std::uint8_t> rgba) override {
        shown.push_back({&target, width, height, {rgba.begin(), rgba.end()}});
    }

    std::vector<Shown> shown;
};

} // namespace corvalis_test
