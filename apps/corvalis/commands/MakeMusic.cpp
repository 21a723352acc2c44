// `corvalis make-music SCORE.json -o OUT.ogg`: renders a score with the game's synthesizer and
// writes it as Ogg Vorbis. The build runs it for every score in assets/music/, so no audio
// file is kept in the repository.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "Command.h"
#include "JsonFile.h"
#include "music/OggVorbisEncoder.h"
#include "music/Score.h"
#include "music/Synth.h"

namespace {

namespace fs = std::filesystem;

int usage() {
    std::fprintf(stderr, "usage: corvalis make-music SCORE.json -o OUT.ogg\n");
    return 2;
}

// Exit code 1 marks a failure in the work itself, apart from the 2 that usage gives for bad
// arguments.
int failed(const std::string& what) {
    std::fprintf(stderr, "make-music: %s\n", what.c_str());
    return 1;
}

// Written beside the target and renamed over it, so a failed run never leaves half a file.
bool writeWhole(const fs::path& target, const std::vector<unsigned char>& bytes, std::string& error) {
    std::error_code code;
    // A bare file name has an empty parent, for which there is nothing to create. If creating the
    // folders fails, the code is not looked at here; the open below then fails and is reported.
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), code);
    }
    const fs::path partial = target.string() + ".partial";
    {
        // The inner block closes the stream before the rename, so the file is complete when it
        // takes the target's name.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // One test covers the open, the write and the flush, because a stream keeps its failed
        // state. Without the flush, an error in buffered bytes would surface in the destructor,
        // where nobody sees it.
        if (!out.flush()) {
            error = "cannot write " + partial.string();
            fs::remove(partial, code);
            return false;
        }
    }
    fs::rename(partial, target, code);
    if (code) {
        error = "cannot replace " + target.string() + ": " + code.message();
        fs::remove(partial, code);
        return false;
    }
    return true;
}

// The score and -o may come in either order. A second score, an unknown option or a final -o
// without a value leads to the usage text.
int run(const std::vector<std::string>& args) {
    std::string scorePath;
    std::string outPath;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            outPath = args[++i];
        } else if (scorePath.empty() && !args[i].starts_with("-")) {
            scorePath = args[i];
        } else {
            return usage();
        }
    }
    if (scorePath.empty() || outPath.empty()) {
        return usage();
    }

    std::string unreadable;
    const auto json = levelgen::readJsonFile(scorePath, unreadable);
    if (!json) {
        return failed(scorePath + ": " + unreadable);
    }
    corvalis_app::Score score;
    // parseScore reports a bad score by throwing, unlike the other steps here, which fill an error
    // string.
    try {
        score = corvalis_app::parseScore(*json);
    } catch (const std::exception& error) {
        return failed(scorePath + ": " + error.what());
    }

    const auto samples = corvalis_app::renderScore(score);
    std::vector<unsigned char> ogg;
    std::string error;
    // The 2 channels and kSynthRate have to describe the samples renderScore made, or the music
    // would play at the wrong speed. If encoding fails, || skips the write and an existing output
    // file stays untouched.
    if (!corvalis_app::encodeOggVorbis(samples, 2, corvalis_app::kSynthRate, 0.5f, ogg, error) ||
        !writeWhole(outPath, ogg, error)) {
        return failed(error);
    }
    std::printf("make-music: %s -> %s (%.2f s)\n", scorePath.c_str(), outPath.c_str(), score.lengthSeconds());
    return 0;
}

// Its constructor runs as the program starts, which makes the command known without a call from
// here.
const corvalis_app::CommandRegistration reg{"make-music", "make-music SCORE.json -o OUT.ogg", &run};

} // namespace
