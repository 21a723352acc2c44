#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "AssetRoots.h"
#include "Command.h"
#include "JsonFile.h"
#include "LevelScene.h"
#include "LevelScript.h"
#include "MakeLevel.h"
#include "ReplaceFile.h"
#include "SceneJson.h"
#include "Track.h"
#include "TrackMusic.h"
#include "music/Score.h"
#include "platform/audio/ClipLoader.h"
#include "platform/core/Asset.h"
#include "platform/scene/SceneLoader.h"

namespace corvalis_app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: corvalis make-level TRACK.json -o SCENE.json [--assets DIR]\n"
    "       corvalis make-level --from-audio SONG -o SCENE.json [--name NAME] [--density easy|normal|hard] [--seed N] [--assets DIR]\n";

struct Options {
    std::string trackFile;
    fs::path outFile;
    std::optional<fs::path> assets;
};

std::optional<Options> parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            options.outFile = args[++i];
        } else if (args[i] == "--assets" && i + 1 < args.size()) {
            options.assets = args[++i];
        } else if (options.trackFile.empty() && !args[i].empty() && args[i][0] != '-') {
            options.trackFile = args[i];
        } else {
            std::fprintf(stderr, "corvalis make-level: unexpected argument '%s'\n%s", args[i].c_str(),
                         kUsage);
            return std::nullopt;
        }
    }
    if (options.trackFile.empty() || options.outFile.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return std::nullopt;
    }
    return options;
}

// `--assets DIR` means what it means for every command (it stands in for CORVALIS_ASSETS,
// searched first), and a relative output path lies in it.
void useAssetFolder(Options& options) {
    setUpAssetRoots(options.assets ? options.assets->string() : std::string());
    if (options.assets && options.outFile.is_relative()) {
        options.outFile = *options.assets / options.outFile;
    }
}

std::string folderList() {
    std::string list;
    for (const auto& root : platform::AssetPaths::roots()) {
        list += (list.empty() ? "" : ", ") + root.string();
    }
    return list;
}

std::optional<levelgen::MusicFacts> scoreFacts(const fs::path& file, std::string& error) {
    std::string unreadable;
    const auto json = levelgen::readJsonFile(file, unreadable);
    if (!json) {
        error = "music.clip: " + file.string() + ": " + unreadable;
        return std::nullopt;
    }
    try {
        const Score score = parseScore(*json);
        return levelgen::MusicFacts{file.string(), score.tempo, score.lengthSeconds()};
    } catch (const std::exception& problem) {
        error = "music.clip: " + file.string() + ": " + problem.what();
        return std::nullopt;
    }
}

std::optional<levelgen::MusicFacts> clipFacts(const fs::path& file, std::string& error) {
    const auto clip = platform::loadClip(file);
    if (clip->frames() == 0) {
        error = "music.clip: " + file.string() + " cannot be decoded";
        return std::nullopt;
    }
    return levelgen::MusicFacts{file.string(), std::nullopt, clip->lengthSeconds()};
}

// Not an error: a fresh checkout has not built its music yet.
void noteNotRendered(const std::string& clip, const fs::path& score, const fs::path& rendered) {
    std::fprintf(stderr,
                 "make-level: note: '%s' is not rendered yet: the build renders the shipped scores, and "
                 "`corvalis make-music %s -o %s` this one\n",
                 clip.c_str(), score.c_str(), rendered.c_str());
}

// The track's music, found as the game finds its clip: the first asset folder that has it
// wins. A folder may hold the clip's score instead (music/NAME.ogg is rendered from
// music/NAME.score.json at build time), which also gives the tempo; the score is preferred
// there, as the clip may not be rendered yet. ERROR names music.clip when neither is found.
std::optional<levelgen::MusicFacts> findMusic(const std::string& clip, std::string& error) {
    if (!platform::AssetPaths::isSafeRelative(clip)) {
        error = "music.clip: '" + clip + "' must be a relative path inside the asset folders";
        return std::nullopt;
    }
    const fs::path score = fs::path(clip).replace_extension(".score.json");
    for (const auto& root : platform::AssetPaths::roots()) {
        std::error_code ignored;
        if (fs::is_regular_file(root / score, ignored)) {
            if (!platform::AssetPaths::resolve(clip)) {
                noteNotRendered(clip, root / score, root / clip);
            }
            return scoreFacts(root / score, error);
        }
        if (fs::is_regular_file(root / clip, ignored)) {
            return clipFacts(root / clip, error);
        }
    }
    error = "music.clip: neither '" + clip + "' nor its score '" + score.string() +
            "' is in the asset folders (" + folderList() + ")";
    return std::nullopt;
}

// Every problem of the track and of its music, each naming the track's key.
std::optional<levelgen::Track> loadCheckedTrack(const std::string& file) {
    std::vector<std::string> errors;
    auto track = levelgen::loadTrackFile(file, errors);
    if (track) {
        std::string missing;
        if (const auto music = findMusic(track->musicClip, missing)) {
            errors = levelgen::checkMusic(*track, *music);
        } else {
            errors.push_back(missing);
        }
        for (auto& error : errors) {
            error = file + ": " + error;
        }
    }
    for (const auto& error : errors) {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    return errors.empty() ? track : std::nullopt;
}

// The last guard: what was written must pass the checker `validate` uses, so a level the
// game would refuse is never put in place (PARTIAL's problems are told as OUT's). Only the
// track's own clip may be missing, when its score stands for it (noted above: the build
// renders it). A problem in what the track's script wrote (a trigger's field, a scenery's
// component) is told by its key in TRACKFILE instead.
std::vector<std::string> sceneProblems(const fs::path& partial, const fs::path& out, const levelgen::Track& track,
                                       const std::string& trackFile) {
    std::vector<std::string> problems;
    const bool clipPending = !platform::AssetPaths::resolve(track.musicClip);
    const levelgen::ScriptOrigins origins = levelgen::scriptOrigins(track);
    for (auto& issue : platform::SceneLoader::validateFile(partial)) {
        if (clipPending && issue.message == "asset not found: '" + track.musicClip + "'") {
            continue;
        }
        if (issue.file == partial.string()) {
            issue.file = out.string();
            const std::string atKey =
                levelgen::describeAtTrackKey(origins, issue.object, issue.component, issue.field, issue.message);
            if (!atKey.empty()) {
                problems.push_back(trackFile + ": " + atKey);
                continue;
            }
        }
        problems.push_back(issue.describe());
    }
    return problems;
}

// Writes through a temporary file beside OUT, checked before it replaces OUT, so neither a
// failed write nor a scene with problems ever takes the place of a good one.
bool writeCheckedScene(const fs::path& out, const std::string& text, const levelgen::Track& track,
                       const std::string& trackFile) {
    return replaceFile(out, text, "make-level", [&](const fs::path& partial) {
        const auto problems = sceneProblems(partial, out, track, trackFile);
        if (problems.empty()) {
            return true;
        }
        std::fprintf(stderr, "corvalis make-level: the scene made for '%s' has problems; nothing written:\n",
                     out.c_str());
        for (const auto& problem : problems) {
            std::fprintf(stderr, "%s\n", problem.c_str());
        }
        return false;
    });
}

int makeLevel(const std::vector<std::string>& args) {
    auto options = parseOptions(args);
    if (!options) {
        return 2;
    }
    if (std::string error; options->assets && !checkAssetsOption(options->assets->string(), error)) {
        std::fprintf(stderr, "corvalis make-level: %s\n", error.c_str());
        return 2;
    }
    useAssetFolder(*options);
    return makeLevelFromTrack(options->trackFile, options->outFile) ? 0 : 1;
}

int makeLevelCommand(const std::vector<std::string>& args) {
    for (const auto& arg : args) {
        if (arg == "--from-audio") {
            return makeLevelFromAudio(args);
        }
    }
    return makeLevel(args);
}

const CommandRegistration registration{
    "make-level",
    "make-level TRACK.json -o SCENE.json [--assets DIR]   generate a level scene from a track description",
    "  --from-audio SONG  make the level from a song instead (Ogg Vorbis, MP3, FLAC or WAV): its tempo,\n"
    "                     beats and onsets pick the turns; writes the clip, the track and the scene into\n"
    "                     the asset folder and adds the level to its build list\n"
    "  --name NAME        the level's name (default: the scene file's name)\n"
    "  --density D        easy, normal (default) or hard: how many beats get a turn\n"
    "  --seed N           varies the turn pattern and the scenery (default 1)\n",
    &makeLevelCommand};

} // namespace

bool makeLevelFromTrack(const std::string& trackFile, const fs::path& out) {
    const auto track = loadCheckedTrack(trackFile);
    if (!track) {
        return false;
    }
    const std::string scene = levelgen::scene::format(levelgen::makeLevelScene(*track));
    return writeCheckedScene(out, scene, *track, trackFile);
}
} // namespace corvalis_app
