/*
 * Checks scene and template files one after another and prints what is wrong with each. A file
 * that turns out to be a track description is caught first and answered with the make-level
 * command to use; the rest go to the scene loader's validation. A bad file does not stop the loop:
 * it is counted, and the count decides the exit code. Asset folders are set up once before the
 * loop, since the files name templates and music that are looked up there.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>

#include "AssetRoots.h"
#include "Command.h"
#include "RefuseSilentClips.h"
#include "platform/scene/SceneLoader.h"

namespace corvalis_app {
namespace {

constexpr const char* kUsage = "validate [--assets DIR] FILE...";

constexpr const char* kDetails =
    "Every problem is printed with its file, object, component and field. A track description\n"
    "(*.track.json) is no scene: make one from it with make-level. An audio clip that cannot be\n"
    "decoded is a problem (the run plays it as silence).\n"
    "\n"
    "  --assets DIR   your own asset folder, searched before the shipped one for the templates,\n"
    "                 materials and music the files name (in place of CORVALIS_ASSETS)\n"
    "\n"
    "Exits 0 when every file is sound, 1 when any has problems, 2 on bad arguments.\n";

// Keys of a track description that no scene file has.
constexpr const char* kTrackKeys[] = {"turns", "music", "recordKey", "displayNames"};

// An empty assetsDir means that --assets was not given; files keep the order of the command line,
// which is also the order of the output.
struct ValidateOptions {
    std::string assetsDir;
    std::vector<std::string> files;
};

bool parseValidateArguments(const std::vector<std::string>& args, ValidateOptions& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--assets") {
            if (i + 1 >= args.size()) {
                error = "--assets needs a value";
                return false;
            }
            options.assetsDir = args[++i];
            // Checked as soon as it is read, so a bad folder is reported ahead of later mistakes.
            // When --assets is repeated, the last value is used.
            if (!checkAssetsOption(options.assetsDir, error)) {
                return false;
            }
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            // A lone "-" is too short for this branch and is taken as a file name.
            error = "unknown option " + args[i];
            return false;
        } else {
            options.files.push_back(args[i]);
        }
    }
    if (options.files.empty()) {
        error = "no file given";
        return false;
    }
    return true;
}

// The scene a track description makes (its "name", else the file's), or nothing when FILE is
// no track. A track is known by its file name or by the keys only a track has, with no objects.
std::optional<std::string> trackSceneName(const std::string& file) {
    // A read failure is not printed from here. Such a file still counts as a track if its name
    // says so; otherwise it goes on to validateFile.
    platform::LoadIssue unreadable;
    const auto json = platform::SceneLoader::readJsonFile(file, unreadable);
    const bool named = file.ends_with(".track.json");
    // One key from the list is enough, but "objects" rules it out: a file with "turns" and no
    // "objects" is a track, while one with both is checked as a scene.
    const bool shaped = json && json->is_object() && !json->contains("objects") &&
                        std::any_of(std::begin(kTrackKeys), std::end(kTrackKeys),
                                    [&](const char* key) { return json->contains(key); });
    if (!named && !shaped) {
        return std::nullopt;
    }
    // The type is tested before get, which would throw on a number, and an empty name falls
    // through to the file's name.
    if (json && json->is_object() && json->contains("name") && (*json)["name"].is_string() &&
        !(*json)["name"].get<std::string>().empty()) {
        return (*json)["name"].get<std::string>();
    }
    // stem() drops only the last extension: "neon.track.json" gives "neon.track", and cutting the
    // 6 characters of ".track" leaves "neon". A track known by its keys alone, say "neon.json", is
    // already "neon".
    std::string stem = std::filesystem::path(file).stem().string();
    return stem.ends_with(".track") ? stem.substr(0, stem.size() - 6) : stem;
}

int validate(const std::vector<std::string>& args) {
    ValidateOptions options;
    std::string error;
    if (!parseValidateArguments(args, options, error)) {
        std::fprintf(stderr, "corvalis validate: %s\nusage: corvalis %s\n", error.c_str(), kUsage);
        return 2;
    }
    setUpAssetRoots(options.assetsDir);
    // Called once ahead of the loop, so the first file is checked under the same rules as the
    // last.
    refuseSilentClips();
    int failed = 0;
    for (const auto& file : options.files) {
        if (const auto scene = trackSceneName(file)) {
            // A track counts as a failure even if its contents are in order, because it cannot be
            // played as a scene.
            ++failed;
            std::printf("%s: a track description, not a scene: make the level's scene from it with "
                        "'corvalis make-level %s -o assets/scenes/%s.json', then validate that\n",
                        file.c_str(), file.c_str(), scene->c_str());
            continue;
        }
        auto issues = platform::SceneLoader::validateFile(file);
        if (issues.empty()) {
            std::printf("%s: ok\n", file.c_str());
            continue;
        }
        ++failed;
        std::printf("%s", platform::describeIssues(issues).c_str());
    }
    // The count is folded to 0 or 1, as 2 is kept for bad arguments.
    return failed == 0 ? 0 : 1;
}

const CommandRegistration registration{
    "validate", std::string(kUsage) + "   check scene and template files; exits 1 when any has problems", kDetails,
    &validate};

} // namespace
} // namespace corvalis_app
