// `corvalis make-front`: the front scenes "Login", "Home" and "Menu", and the online screens
// "Account" and "Challenge", from the front description and the level scenes it names.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "AssetRoots.h"
#include "Command.h"
#include "FrontMenu.h"
#include "FrontScenes.h"
#include "JsonFile.h"
#include "LevelPreview.h"
#include "LoginScene.h"
#include "MakeFront.h"
#include "ReplaceFile.h"
#include "SceneJson.h"
#include "platform/core/Asset.h"
#include "platform/scene/SceneLoader.h"

namespace corvalis_app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "usage: corvalis make-front [FRONT.json] -o FOLDER\n";

// An empty frontFile means that makeFront looks up kFrontFile in the asset folders. outFolder is
// never empty once parseOptions has succeeded.
struct Options {
    std::string frontFile;
    fs::path outFolder;
};

std::optional<Options> parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing "-o" with no folder fails this test, and its dash keeps it out of the next
        // branch, so it is reported as unexpected. A repeated "-o" overwrites the earlier folder,
        // while a second front file is refused.
        if (args[i] == "-o" && i + 1 < args.size()) {
            options.outFolder = args[++i];
        } else if (options.frontFile.empty() && !args[i].empty() && args[i][0] != '-') {
            options.frontFile = args[i];
        } else {
            std::fprintf(stderr, "corvalis make-front: unexpected argument '%s'\n%s", args[i].c_str(), kUsage);
            return std::nullopt;
        }
    }
    if (options.outFolder.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return std::nullopt;
    }
    return options;
}

// Checked as `validate` checks, through a file beside OUT, before it replaces OUT.
bool writeCheckedScene(const fs::path& out, const nlohmann::json& scene, const std::string& command) {
    return replaceFile(out, levelgen::scene::format(scene), command, [&](const fs::path& partial) {
        const auto problems = platform::SceneLoader::validateFile(partial);
        if (!problems.empty()) {
            std::fprintf(stderr, "corvalis %s: the scene made for '%s' has problems; nothing written:\n%s",
                         command.c_str(), out.c_str(), platform::describeIssues(problems).c_str());
        }
        // The returned value is the verdict replaceFile acts on: false keeps the new scene from
        // taking the place of OUT.
        return problems.empty();
    });
}

// The build indices the online screens' buttons load, from the build list.
bool readOnlineIndices(levelgen::OnlineDescription& online, std::vector<std::string>& problems) {
    const auto file = platform::AssetPaths::resolve("scenes/build.json");
    std::string error;
    const auto list = file ? levelgen::readJsonFile(*file, error) : std::nullopt;
    if (!list) {
        // When the list is not found at all, error is still empty and the message simply ends
        // after the folder text.
        problems.push_back("no readable scenes/build.json in the asset folders " + error);
        return false;
    }
    // A scene's build index is its position in the "scenes" array: with ["Login", "Home",
    // "Account"], "Account" gives 2. A missing name gives -1 and adds a problem; a list without
    // "scenes" counts as empty, so each lookup fails that way.
    const auto indexOf = [&](const std::string& scene) {
        const auto scenes = list->value("scenes", nlohmann::json::array());
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            if (scenes[i] == scene) {
                return static_cast<int>(i);
            }
        }
        problems.push_back("'" + scene + "' is not in scenes/build.json");
        return -1;
    };
    // All three lookups run before the result is tested, so one pass reports every missing scene.
    // The indices are stored in the caller's description even on failure, which is why callers
    // must heed the return value.
    online.indices = {indexOf("Account"), indexOf("Challenge"), indexOf(online.challengeLevel)};
    return online.indices.account >= 0 && online.indices.challenge >= 0 && online.indices.challengeLevel >= 0;
}

// "Account" and "Challenge" when FRONT_FILE describes them, the latter showing the challenge
// level its scene describes.
bool writeOnlineScenes(const fs::path& frontFile, const fs::path& outFolder) {
    std::vector<std::string> problems;
    auto front = readFrontDescription(frontFile, problems);
    std::optional<levelgen::LevelLook> look;
    // readOnlineIndices also fills in the indices of front->online, so it has to succeed before
    // the scenes are made from that description. If it fails, look stays empty and nothing is
    // written below.
    if (front && front->online && readOnlineIndices(*front->online, problems)) {
        const std::string& level = front->online->challengeLevel;
        const auto file = platform::AssetPaths::resolve("scenes/" + level + ".json");
        std::string error;
        const auto scene = file ? levelgen::readJsonFile(*file, error) : std::nullopt;
        look = scene ? levelgen::readLevelLook(*scene, level, error) : std::nullopt;
        if (!look) {
            problems.push_back("the challenge level '" + level +
                               "': " + (error.empty() ? "not in the asset folders" : error));
        }
    }
    for (const auto& problem : problems) {
        std::fprintf(stderr, "corvalis make-front: %s\n", problem.c_str());
    }
    // A readable description without an online part is a success with nothing to write; an
    // unreadable one is a failure. Problems have been printed by now in either case.
    if (!front || !front->online) {
        return static_cast<bool>(front);
    }
    // Only Challenge uses the look, but Account is held back too, so the pair is not left half
    // renewed for want of the level.
    if (!look) {
        return false;
    }
    // Each result gets its own variable, so a failure writing Account does not short-circuit the
    // attempt at Challenge.
    const bool account =
        writeCheckedScene(outFolder / "Account.json", levelgen::makeAccountScene(*front->online), "make-front");
    const bool challenge = writeCheckedScene(outFolder / "Challenge.json",
                                             levelgen::makeChallengeScene(*front->online, *look), "make-front");
    return account && challenge;
}

// Works from the raw JSON of the front file rather than from readFrontDescription, so Login can
// still be written when the other scenes are refused.
bool makeLoginSceneFile(const fs::path& frontFile, const fs::path& outFolder) {
    std::string error;
    const auto json = levelgen::readJsonFile(frontFile, error);
    if (!json) {
        std::fprintf(stderr, "corvalis make-front: %s: %s\n", frontFile.c_str(), error.c_str());
        return false;
    }
    std::vector<std::string> errors;
    const auto login = levelgen::makeLoginScene(*json, errors);
    for (const auto& error : errors) {
        std::fprintf(stderr, "%s: %s\n", frontFile.c_str(), error.c_str());
    }
    // Success hangs on login having a value, not on errors being empty. An empty login stops here,
    // before it would be dereferenced.
    return login && writeCheckedScene(outFolder / "Login.json", *login, "make-front");
}

int makeFront(const std::vector<std::string>& args) {
    const auto options = parseOptions(args);
    if (!options) {
        return 2;
    }
    // Must come before the resolve calls here and in the helpers, which search the folders set up
    // by it.
    setUpAssetRoots(std::string());
    // A path given on the command line is used as it stands, not searched for in the asset
    // folders.
    const auto frontFile = options->frontFile.empty() ? platform::AssetPaths::resolve(kFrontFile)
                                                      : std::optional<fs::path>(options->frontFile);
    if (!frontFile) {
        std::fprintf(stderr, "corvalis make-front: no %s in the asset folders\n", kFrontFile);
        return 1;
    }
    // The three steps run regardless of each other's outcome, so one run prints the problems of
    // all of them. Scenes that passed stay written even when the exit code is 1.
    const bool homeAndMenu = makeFrontScenes(*frontFile, options->outFolder, "make-front");
    const bool login = makeLoginSceneFile(*frontFile, options->outFolder);
    const bool online = writeOnlineScenes(*frontFile, options->outFolder);
    return homeAndMenu && login && online ? 0 : 1;
}

const CommandRegistration registration{
    "make-front",
    "make-front [FRONT.json] -o FOLDER   generate the scenes Login, Home, Menu, Challenge and Account from the "
    "front description",
    &makeFront};

} // namespace

// Outside the unnamed namespace because MakeFront.h declares it for other callers; COMMAND puts
// the caller's name in the messages.
bool makeFrontScenes(const fs::path& frontFile, const fs::path& outFolder, const std::string& command) {
    std::vector<std::string> problems;
    auto front = readFrontDescription(frontFile, problems);
    // Home's buttons to the online screens load them by build index.
    if (front && front->online && !readOnlineIndices(*front->online, problems)) {
        // Dropping the description makes menu empty below, so neither scene is written with
        // unusable button indices.
        front.reset();
    }
    // The menu is made before either file is touched: if it cannot be made, the old Home stays in
    // place as well.
    const auto menu = front ? makeMenuFromAssets(*front, BrokenLevel::RefuseTheMenu, problems) : std::nullopt;
    for (const auto& problem : problems) {
        std::fprintf(stderr, "corvalis %s: %s\n", command.c_str(), problem.c_str());
    }
    if (!menu) {
        return false;
    }
    const bool home = writeCheckedScene(outFolder / "Home.json", levelgen::makeHomeScene(*front), command);
    // The write stands to the left of && on purpose: with home first, a failed Home would skip
    // writing Menu.
    return writeCheckedScene(outFolder / "Menu.json", *menu, command) && home;
}

} // namespace corvalis_app
