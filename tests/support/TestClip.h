#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace corvalis_test {

// What a clip made for a test or benchmark holds.
struct ClipSpec {
    int width = 64;
    int height = 48;
    int frameRate = 30;
    int frameCount = 30;
    int toneHz = 0;        // a sine on the sound track at 44.1 kHz; 0: no sound track
    bool detailed = false; // a moving pattern that codes like real footage, not flat fields
};

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// The fill of frame FRAME of a plain clip (not detailed): every frame its own colour, with
// the top-left quarter white so a picture upside down shows.
Rgb clipColour(int frame);

// Encodes SPEC into FILE as WebM (VP8 picture, Vorbis sound); false with the reason in ERROR.
bool writeTestClip(const std::filesystem::path& file, const ClipSpec& spec, std::string& error);

// Writes FOLDER/videos/NAME.webm and its description FOLDER/videos/NAME.json, as the asset
// folders hold them, and returns the description's asset path ("videos/NAME.json"); empty
// (with the reason in ERROR) when the clip cannot be made.
std::string writeTestClipAsset(const std::filesystem::path& folder, const std::string& name,
                               const ClipSpec& spec, std::string& error);

} // namespace corvalis_test
