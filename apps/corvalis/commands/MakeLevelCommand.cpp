#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Command.h"
#include "LevelScene.h"
#include "SceneJson.h"
#include "Track.h"

namespace corvalis_app {
namespace {

constexpr const char* kUsage = "usage: corvalis make-level TRACK.json -o SCENE.json\n";

// Writes through a temporary file beside OUT, so a failed write never leaves half a scene
// in place of a good one.
bool writeAtomically(const std::filesystem::path& out, const std::string& text) {
    const std::filesystem::path partial = out.string() + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << text;
        file.flush();
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, out, error);
    return !error;
}

int makeLevel(const std::vector<std::string>& args) {
    std::string trackFile;
    std::string outFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            outFile = args[++i];
        } else if (trackFile.empty() && !args[i].empty() && args[i][0] != '-') {
            trackFile = args[i];
        } else {
            std::fprintf(stderr, "corvalis make-level: unexpected argument '%s'\n%s", args[i].c_str(), kUsage);
            return 2;
        }
    }
    if (trackFile.empty() || outFile.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    std::vector<std::string> errors;
    const auto track = levelgen::loadTrackFile(trackFile, errors);
    if (!track) {
        for (const auto& error : errors) {
            std::fprintf(stderr, "%s\n", error.c_str());
        }
        return 1;
    }
    if (!writeAtomically(outFile, levelgen::scene::format(levelgen::makeLevelScene(*track)))) {
        std::fprintf(stderr, "corvalis make-level: cannot write '%s'\n", outFile.c_str());
        return 1;
    }
    return 0;
}

const CommandRegistration registration{
    "make-level", "make-level TRACK.json -o SCENE.json   generate a level scene from a track description",
    &makeLevel};

} // namespace
} // namespace corvalis_app
