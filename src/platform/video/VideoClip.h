#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {

// A video as level data names it: a description file assets/videos/NAME.json
//   {"media": "videos/intro.webm", "frameRate": 30, "frameCount": 900, "width": 1280, "height": 720}
// giving what a player needs to keep time and size its picture; `media` is the file a
// decoding backend reads (the null backend reads none).
struct VideoClip {
    std::string media;
    double frameRate = 30;
    std::int64_t frameCount = 0;
    int width = 0;
    int height = 0;

    double lengthSeconds() const { return frameRate > 0 ? static_cast<double>(frameCount) / frameRate : 0.0; }
};

// The asset loader; null with the reason in ERROR.
std::shared_ptr<const VideoClip> loadVideoClipAsset(const std::filesystem::path& file, std::string& error);

} // namespace platform
