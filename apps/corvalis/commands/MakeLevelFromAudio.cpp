/*
 * Turns a song file into a playable level: the song is decoded and analysed, a track description
 * is derived from it and built into a scene, and that scene is entered in the folder's build list
 * and front description. makeSongLevel does this for a filled request; makeLevelFromAudio wraps it
 * for the command line, parsing the arguments and setting up the asset roots first. The checks on
 * names, paths, song length and analysis come before the first file is written, so a refused song
 * leaves the folder's files as they were. After that each step needs the one before, and the first
 * failure ends the run with the files written so far left in place.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "AssetRoots.h"
#include "FrontMenu.h"
#include "FrontScenes.h"
#include "JsonFile.h"
#include "MakeFront.h"
#include "MakeLevel.h"
#include "ReplaceFile.h"
#include "SceneJson.h"
#include "SongAnalysis.h"
#include "SongTrack.h"
#include "music/OggVorbisEncoder.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/ClipLoader.h"
#include "platform/core/Asset.h"
#include "platform/scene/SceneManager.h"

namespace corvalis_app {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The refusal text in makeSongLevel spells out 20 s by itself, so the two have to change together.
constexpr double kShortestSongSeconds = 20;
// Below this the analysis takes a moment only: no progress lines.
constexpr double kLongSongSeconds = 60;

void fail(const std::string& message) { std::fprintf(stderr, "corvalis make-level: %s\n", message.c_str()); }

// The match is exact and in lower case: "Easy" gives nullopt, which makeSongLevel reports as a bad
// --density.
std::optional<levelgen::Density> densityNamed(const std::string& name) {
    if (name == "easy") {
        return levelgen::Density::Easy;
    }
    if (name == "normal") {
        return levelgen::Density::Normal;
    }
    if (name == "hard") {
        return levelgen::Density::Hard;
    }
    return std::nullopt;
}

// Scene names become file names and record keys: letters, digits, '_' and '-' only.
bool isLevelName(const std::string& name) {
    // The limit counts bytes, not characters, and an empty name is refused because the name
    // becomes the stem of several files.
    if (name.empty() || name.size() > 64) {
        return false;
    }
    // Read as unsigned char because isalnum is undefined for negative values, which a plain char
    // can hold for bytes above 127.
    for (const unsigned char c : name) {
        if (!std::isalnum(c) && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

// Gives nullopt when the file cannot be opened; an empty file gives an empty string, so callers
// can tell the two apart.
std::optional<std::string> readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Samples are interleaved, left at 2i and right at 2i + 1. Dividing the sum by 65536 averages the
// two channels and scales 16-bit values to -1..1 in one step: 16384 and 16384 give 32768 / 65536 =
// 0.5.
std::vector<float> monoOf(const platform::AudioClip& clip) {
    const auto samples = clip.samples();
    std::vector<float> mono(static_cast<std::size_t>(clip.frames()));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        mono[i] = (static_cast<float>(samples[2 * i]) + static_cast<float>(samples[2 * i + 1])) / 65536.0f;
    }
    return mono;
}

// The game plays Ogg Vorbis as it is; any other song is encoded to it.
bool writeClip(const fs::path& song, const platform::AudioClip& clip, const fs::path& out) {
    const auto bytes = readWhole(song);
    // The song's first four bytes decide, not its extension; rfind from position 0 can match at
    // the very start and nowhere else. Such a song is copied byte for byte, which spares it a
    // second lossy encoding. A file that cannot be read again falls through to encoding the
    // samples decoded earlier.
    if (bytes && bytes->rfind("OggS", 0) == 0) {
        return replaceFile(out, *bytes, "make-level");
    }
    std::vector<float> stereo;
    stereo.reserve(clip.samples().size());
    for (const std::int16_t sample : clip.samples()) {
        // Maps 16-bit samples to floats from -1 to just under 1: -32768 becomes -1, 32767 about
        // 0.99997. The samples stay interleaved, which is what the channel count of 2 below stands
        // for.
        stereo.push_back(static_cast<float>(sample) / 32768.0f);
    }
    std::vector<unsigned char> encoded;
    std::string error;
    if (!encodeOggVorbis(stereo, 2, platform::kOutputRate, 0.5f, encoded, error)) {
        fail("cannot encode '" + song.string() + "' as Ogg Vorbis: " + error);
        return false;
    }
    return replaceFile(out, std::string(encoded.begin(), encoded.end()), "make-level");
}

// The folder's own build list with NAME added; a folder without one starts from the list the
// game uses now, so that a folder searched first keeps every shipped scene.
bool addToBuildList(const fs::path& assets, const std::string& name) {
    const fs::path file = assets / "scenes" / "build.json";
    std::vector<std::string> names = platform::SceneManager::buildList();
    std::error_code ignored;
    if (fs::exists(file, ignored)) {
        std::string error;
        const auto json = levelgen::readJsonFile(file, error);
        if (!json || !json->is_object() || !(*json)["scenes"].is_array()) {
            fail(file.string() + ": not a build list {\"scenes\": [NAME, ...]}" + (error.empty() ? "" : ": " + error) +
                 "; the level is not added to it");
            return false;
        }
        // The folder's own list takes the place of the game's rather than being merged with it.
        // Entries that are not strings are passed over, and since the file is rewritten from
        // names, they are gone from it afterwards.
        names.clear();
        for (const auto& entry : (*json)["scenes"]) {
            if (entry.is_string()) {
                names.push_back(entry.get<std::string>());
            }
        }
    }
    // Making the same level again adds no second entry and keeps the order, which matters because
    // the play command starts the game at the first name.
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
    if (!replaceFile(file, Json{{"scenes", names}}.dump() + "\n", "make-level")) {
        return false;
    }
    // Reached only once the new list is on disk; after a failed write the scene manager is left
    // alone.
    platform::SceneManager::forgetBuildList();
    return true;
}

// The menu's music line for SONG, named by its file (its bytes made valid UTF-8).
std::string musicInfoOf(const fs::path& song) {
    // dump adds quotation marks and escapes, so song.mp3 gives the line Music: "song.mp3" with the
    // quotes in it. The replace handler puts U+FFFD in place of bytes that are not UTF-8, where
    // the default handler would throw on such a file name.
    const std::string named = Json(song.filename().string()).dump(-1, ' ', false, Json::error_handler_t::replace);
    return "Music: " + named;
}

// The folder's own front description with the level added (listed already: its music line
// renewed); a folder without one starts from the one the game uses now, as for the build list.
bool addToFrontList(const fs::path& assets, const std::string& name, const std::string& musicInfo) {
    const fs::path file = assets / kFrontFile;
    std::error_code ignored;
    const auto source = fs::exists(file, ignored) ? std::optional<fs::path>(file) : platform::AssetPaths::resolve(kFrontFile);
    // The starting point when neither the folder nor the game's assets have a front description:
    // an empty list of levels.
    Json front{{"levels", Json::array()}};
    if (source) {
        std::string error;
        auto json = levelgen::readJsonFile(*source, error);
        std::vector<std::string> errors;
        // Parsing serves as a check here and its result is dropped. The raw JSON is what gets
        // edited and written back, so fields this function does not touch are kept.
        if (json && !levelgen::parseFrontDescription(*json, errors)) {
            error = errors.front();
        }
        if (!error.empty()) {
            fail(source->string() + ": " + error + "; the level is not added to the level menu");
            return false;
        }
        // Taking the value out of json rests on readJsonFile having set error whenever it returned
        // nothing; the test above has then left the function already.
        front = std::move(*json);
    }
    auto& levels = front["levels"];
    const auto listed =
        std::find_if(levels.begin(), levels.end(), [&](const Json& level) { return level["scene"] == name; });
    // For a level listed before, the music line alone is replaced; its place in the menu and its
    // other fields stay.
    if (listed != levels.end()) {
        (*listed)["musicInfo"] = musicInfo;
    } else {
        // Both inner pairs begin with a string, so the JSON library builds one object from them,
        // not an array of arrays.
        levels.push_back({{"scene", name}, {"musicInfo", musicInfo}});
    }
    // Written to the folder's own file even if the text came from the game's assets, so the source
    // is left unchanged and the folder has its own copy from now on.
    return replaceFile(file, levelgen::scene::format(front), "make-level");
}

std::optional<levelgen::SongAnalysis> analyse(const fs::path& song, const platform::AudioClip& clip) {
    const auto mono = monoOf(clip);
    const bool showProgress = clip.lengthSeconds() >= kLongSongSeconds;
    // Starts at -1, a value no progress step has, so that 0 % is shown too.
    int shown = -1;
    auto progress = [&](double done) {
        // Rounds down to steps of ten: 0.37 becomes 3.7, then 3, then 30. Together with shown this
        // prints one line for each step however often the analysis reports.
        const int percent = static_cast<int>(done * 10) * 10;
        if (showProgress && percent != shown) {
            shown = percent;
            std::fprintf(stderr, "make-level: analysing '%s': %d %%\n", song.c_str(), percent);
        }
    };
    std::string error;
    auto analysis = levelgen::analyseSong(mono, platform::kOutputRate, error, progress);
    if (!analysis) {
        fail(song.string() + ": " + error +
             "; write a track file with the song's tempo and turns instead (docs/track-format.md)");
    }
    return analysis;
}

// What the command line gave. request.assets is not filled by parseOptions; makeLevelFromAudio
// sets it from ownAssets or the built-in asset folder.
struct Options {
    SongLevelRequest request;
    std::optional<fs::path> ownAssets;
};

// Options may come in any order, and a repeated one replaces the earlier value. Nullopt means the
// reason has been printed already.
std::optional<Options> parseOptions(const std::vector<std::string>& args) {
    Options options;
    auto& request = options.request;
    std::string seed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option standing last without its value matches no branch below and ends up as an
        // unexpected argument.
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--from-audio" && hasValue) {
            request.song = args[++i];
        } else if (args[i] == "-o" && hasValue) {
            request.scene = args[++i];
        } else if (args[i] == "--name" && hasValue) {
            request.name = args[++i];
        } else if (args[i] == "--density" && hasValue) {
            request.density = args[++i];
        } else if (args[i] == "--seed" && hasValue) {
            seed = args[++i];
        } else if (args[i] == "--assets" && hasValue) {
            options.ownAssets = args[++i];
        } else {
            fail("unexpected argument '" + args[i] + "'");
            return std::nullopt;
        }
    }
    if (request.song.empty() || request.scene.empty()) {
        fail("--from-audio needs a song and -o SCENE.json");
        return std::nullopt;
    }
    if (!seed.empty()) {
        try {
            std::size_t used = 0;
            const unsigned long value = std::stoul(seed, &used);
            // stoul stops at the first character that is no digit, so "12ab" uses 2 of 4
            // characters and is refused here. The upper bound matters where unsigned long has 64
            // bits: 4294967296 would parse there and turn into 0 in the cast. The throw joins
            // stoul's own exceptions in the one handler below.
            if (used != seed.size() || value > 0xFFFFFFFFul) {
                throw std::out_of_range(seed);
            }
            request.seed = static_cast<unsigned>(value);
        } catch (const std::exception&) {
            fail("--seed: '" + seed + "' is not a whole number from 0 to 4294967295");
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

std::optional<std::string> makeSongLevel(const SongLevelRequest& request) {
    const std::string name = request.name.empty() ? request.scene.stem().string() : request.name;
    const std::string sceneName = request.scene.stem().string();
    const auto density = densityNamed(request.density);
    if (!density) {
        fail("--density: '" + request.density + "' is not easy, normal or hard");
        return std::nullopt;
    }
    if (!isLevelName(name) || !isLevelName(sceneName)) {
        fail("'" + name + "': a level's name takes letters, digits, '_' and '-' only (at most 64)");
        return std::nullopt;
    }
    const fs::path scene = request.scene.is_relative() ? request.assets / request.scene : request.scene;
    std::error_code ignored;
    // weakly_canonical resolves links and ".." as far as the path exists, so different spellings
    // of the scenes folder compare equal and the folder need not exist yet.
    if (fs::weakly_canonical(scene.parent_path(), ignored) != fs::weakly_canonical(request.assets / "scenes", ignored) ||
        scene.extension() != ".json") {
        fail("the scene goes to " + (request.assets / "scenes" / (sceneName + ".json")).string() +
             ", where the game finds it by name");
        return std::nullopt;
    }
    std::string why;
    const auto clip = platform::loadClip(request.song, &why);
    // A song that could not be loaded shows up as a clip with no frames, and why then holds the
    // reason.
    if (clip->frames() == 0) {
        fail(request.song.string() + ": cannot be used: " + why +
             " (a level is made from Ogg Vorbis, MP3, FLAC or WAV)");
        return std::nullopt;
    }
    if (clip->lengthSeconds() < kShortestSongSeconds) {
        char length[32];
        std::snprintf(length, sizeof length, "%.1f", clip->lengthSeconds());
        fail(request.song.string() + ": lasts " + length + " s; a level needs a song of at least 20 s");
        return std::nullopt;
    }
    const auto analysis = analyse(request.song, *clip);
    if (!analysis) {
        return std::nullopt;
    }
    // Relative to the asset folder because it is stored in the track; the write below joins it to
    // request.assets.
    const std::string clipPath = "music/" + sceneName + ".ogg";
    std::string error;
    const auto track = levelgen::songTrack(*analysis, {name, clipPath, *density, request.seed}, error);
    if (!track) {
        fail(request.song.string() + ": " + error);
        return std::nullopt;
    }
    const fs::path trackFile = request.assets / "tracks" / (sceneName + ".track.json");
    // The || chain fixes the order and stops at the first failure. The scene is built from the
    // track file just written, and the two lists come last so that they do not name a level whose
    // files failed to be made.
    if (!writeClip(request.song, *clip, request.assets / clipPath) ||
        !replaceFile(trackFile, track->dump(2) + "\n", "make-level") || !makeLevelFromTrack(trackFile.string(), scene) ||
        !addToBuildList(request.assets, sceneName) ||
        !addToFrontList(request.assets, sceneName, musicInfoOf(request.song))) {
        return std::nullopt;
    }
    const fs::path frontScenes = request.assets / "scenes";
    // Reads the front description that addToFrontList has just updated, so it has to come after
    // the chain above to include the new level.
    if (request.writeFrontScenes && !makeFrontScenes(request.assets / kFrontFile, frontScenes, "make-level")) {
        return std::nullopt;
    }
    std::printf("tempo %.2f BPM, %zu beats heard, %zu turns (%s)\n", analysis->bpm, analysis->beats.size(),
                (*track)["turns"].size(), request.density.c_str());
    std::printf("clip:       %s\ntrack:      %s\nscene:      %s\nbuild list: %s\nlevel menu: %s\n",
                (request.assets / clipPath).c_str(), trackFile.c_str(), scene.c_str(),
                (request.assets / "scenes" / "build.json").c_str(), (request.assets / kFrontFile).c_str());
    if (request.writeFrontScenes) {
        std::printf("menu:       %s, %s\n", (frontScenes / "Home.json").c_str(), (frontScenes / "Menu.json").c_str());
    } else {
        std::printf("menu:       the game's level menu lists it after its own levels\n");
    }
    return sceneName;
}

// Exit codes: 2 for bad arguments or a refused --assets folder, 1 when the level could not be
// made, 0 when it was.
int makeLevelFromAudio(const std::vector<std::string>& args) {
    auto options = parseOptions(args);
    if (!options) {
        return 2;
    }
    if (std::string error; options->ownAssets && !checkAssetsOption(options->ownAssets->string(), error)) {
        fail(error);
        return 2;
    }
    // Needed before makeSongLevel, which falls back on the game's build list and on
    // AssetPaths::resolve when the folder has no lists of its own.
    setUpAssetRoots(options->ownAssets ? options->ownAssets->string() : std::string());
    // As for make-level: a relative -o lies in the folder of one's own, else where we stand.
    options->request.assets = options->ownAssets ? *options->ownAssets : fs::path(CORVALIS_ASSET_DIR);
    // Made absolute so that makeSongLevel does not join it to the asset folder. Its check still
    // holds: "-o scenes/A.json" is then accepted if the current folder is the asset folder itself.
    if (!options->ownAssets) {
        options->request.scene = fs::absolute(options->request.scene);
    }
    return makeSongLevel(options->request) ? 0 : 1;
}

} // namespace corvalis_app
