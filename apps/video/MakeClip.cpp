// corvalis_make_clip CLIP.clip.json FOLDER: renders the clip description into
// FOLDER/videos/NAME.webm and its asset FOLDER/videos/NAME.json.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "TestClip.h"

namespace {

// A clip of the test pattern: {"width", "height", "frameRate", "frames"}, each a whole number
// within its bounds, so a slip of the keyboard never renders for hours.
bool readSpec(const nlohmann::json& json, corvalis_test::ClipSpec& spec, std::string& error) {
    const auto whole = [&](const char* key, int low, int high, int& out) {
        if (!json.contains(key) || !json[key].is_number_integer() || json[key].get<long long>() < low ||
            json[key].get<long long>() > high) {
            error = std::string(key) + ": expected a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high);
            return false;
        }
        out = json[key].get<int>();
        return true;
    };
    if (!json.is_object()) {
        error = "expected an object";
        return false;
    }
    for (const auto& [key, value] : json.items()) {
        if (key != "width" && key != "height" && key != "frameRate" && key != "frames") {
            error = "unknown key \"" + key + "\"";
            return false;
        }
    }
    spec.detailed = true;
    if (!whole("width", 16, 1920, spec.width) || !whole("height", 16, 1080, spec.height) ||
        !whole("frameRate", 1, 60, spec.frameRate) || !whole("frames", 1, 3600, spec.frameCount)) {
        return false;
    }
    // The picture's colour is coded at half its resolution.
    if (spec.width % 2 != 0 || spec.height % 2 != 0) {
        error = "width and height must be even";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvalis_make_clip CLIP.clip.json FOLDER\n");
        return 2;
    }
    const std::filesystem::path file = argv[1];
    std::string name = file.filename().string();
    name = name.substr(0, name.find('.'));
    corvalis_test::ClipSpec spec;
    std::string error;
    try {
        std::ifstream in(file);
        if (!readSpec(nlohmann::json::parse(in), spec, error)) {
            std::fprintf(stderr, "corvalis_make_clip: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
    } catch (const std::exception& problem) {
        std::fprintf(stderr, "corvalis_make_clip: %s: %s\n", argv[1], problem.what());
        return 1;
    }
    if (corvalis_test::writeTestClipAsset(argv[2], name, spec, error).empty()) {
        std::fprintf(stderr, "corvalis_make_clip: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
