// `corvalis make-front`: the front scenes "Home" and "Menu", from the front description and
// the level scenes it names.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "AssetRoots.h"
#include "Command.h"
#include "FrontScenes.h"
#include "JsonFile.h"
#include "LevelPreview.h"
#include "ReplaceFile.h"
#include "SceneJson.h"
#include "platform/core/Asset.h"
#include "platform/scene/SceneLoader.h"

namespace corvalis_app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "usage: corvalis make-front [FRONT.json] -o FOLDER\n";
constexpr const char* kDefaultFront = "tracks/front.json";
constexpr std::size_t kSkinCount = 6;

struct Options {
    std::string frontFile;
    fs::path outFolder;
};

std::optional<Options> parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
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

std::optional<nlohmann::json> readJson(const fs::path& file) {
    std::string error;
    auto json = levelgen::readJsonFile(file, error);
    if (!json) {
        std::fprintf(stderr, "corvalis make-front: %s: %s\n", file.c_str(), error.c_str());
    }
    return json;
}

// The levels' looks and previews, read from their scenes in the asset folders.
bool readLevels(const levelgen::FrontDescription& front, std::vector<levelgen::MenuLevel>& levels,
                std::vector<std::string>& skinMeshes) {
    for (const auto& entry : front.levels) {
        const auto file = platform::AssetPaths::resolve("scenes/" + entry.scene + ".json");
        if (!file) {
            std::fprintf(stderr, "corvalis make-front: no scene '%s' in the asset folders\n", entry.scene.c_str());
            return false;
        }
        const auto scene = readJson(*file);
        if (!scene) {
            return false;
        }
        std::string error;
        auto look = levelgen::readLevelLook(*scene, entry.scene, error);
        if (!look) {
            std::fprintf(stderr, "corvalis make-front: %s\n", error.c_str());
            return false;
        }
        if (skinMeshes.empty()) {
            skinMeshes = levelgen::skinMeshesOf(*scene);
        }
        levels.push_back({std::move(*look), levelgen::levelPreview(*scene, entry.scene + "Preview"), entry.musicInfo,
                          entry.videoLink});
    }
    skinMeshes.resize(kSkinCount, "cube");
    return true;
}

// Checked as `validate` checks, through a file beside OUT, before it replaces OUT.
bool writeCheckedScene(const fs::path& out, const nlohmann::json& scene) {
    return replaceFile(out, levelgen::scene::format(scene), "make-front", [&](const fs::path& partial) {
        const auto problems = platform::SceneLoader::validateFile(partial);
        if (!problems.empty()) {
            std::fprintf(stderr, "corvalis make-front: the scene made for '%s' has problems; nothing written:\n%s",
                         out.c_str(), platform::describeIssues(problems).c_str());
        }
        return problems.empty();
    });
}

// The build indices the online screens' buttons load, from the build list.
bool readOnlineIndices(levelgen::OnlineDescription& online) {
    const auto file = platform::AssetPaths::resolve("scenes/build.json");
    const auto list = file ? readJson(*file) : std::nullopt;
    if (!list) {
        std::fprintf(stderr, "corvalis make-front: no readable scenes/build.json in the asset folders\n");
        return false;
    }
    const auto indexOf = [&](const std::string& scene) {
        const auto scenes = list->value("scenes", nlohmann::json::array());
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            if (scenes[i] == scene) {
                return static_cast<int>(i);
            }
        }
        std::fprintf(stderr, "corvalis make-front: '%s' is not in scenes/build.json\n", scene.c_str());
        return -1;
    };
    online.indices = {indexOf("Account"), indexOf("Challenge"), indexOf(online.challengeLevel)};
    return online.indices.account >= 0 && online.indices.challenge >= 0 && online.indices.challengeLevel >= 0;
}

// "Account" and "Challenge", the latter showing the challenge level its scene describes.
bool writeOnlineScenes(const levelgen::OnlineDescription& online, const fs::path& outFolder) {
    const auto file = platform::AssetPaths::resolve("scenes/" + online.challengeLevel + ".json");
    const auto scene = file ? readJson(*file) : std::nullopt;
    if (!scene) {
        std::fprintf(stderr, "corvalis make-front: no challenge level '%s' in the asset folders\n",
                     online.challengeLevel.c_str());
        return false;
    }
    std::string error;
    const auto look = levelgen::readLevelLook(*scene, online.challengeLevel, error);
    if (!look) {
        std::fprintf(stderr, "corvalis make-front: %s\n", error.c_str());
        return false;
    }
    const bool account = writeCheckedScene(outFolder / "Account.json", levelgen::makeAccountScene(online));
    const bool challenge = writeCheckedScene(outFolder / "Challenge.json", levelgen::makeChallengeScene(online, *look));
    return account && challenge;
}

int makeFront(const std::vector<std::string>& args) {
    const auto options = parseOptions(args);
    if (!options) {
        return 2;
    }
    setUpAssetRoots(std::string());
    const auto frontFile = options->frontFile.empty() ? platform::AssetPaths::resolve(kDefaultFront)
                                                      : std::optional<fs::path>(options->frontFile);
    if (!frontFile) {
        std::fprintf(stderr, "corvalis make-front: no %s in the asset folders\n", kDefaultFront);
        return 1;
    }
    const auto json = readJson(*frontFile);
    if (!json) {
        return 1;
    }
    std::vector<std::string> errors;
    auto front = levelgen::parseFrontDescription(*json, errors);
    for (const auto& error : errors) {
        std::fprintf(stderr, "%s: %s\n", frontFile->c_str(), error.c_str());
    }
    std::vector<levelgen::MenuLevel> levels;
    std::vector<std::string> skinMeshes;
    if (!front || !readLevels(*front, levels, skinMeshes) || (front->online && !readOnlineIndices(*front->online))) {
        return 1;
    }
    const bool home = writeCheckedScene(options->outFolder / "Home.json", levelgen::makeHomeScene(*front));
    const bool menu =
        writeCheckedScene(options->outFolder / "Menu.json", levelgen::makeMenuScene(*front, levels, skinMeshes));
    const bool online = !front->online || writeOnlineScenes(*front->online, options->outFolder);
    return home && menu && online ? 0 : 1;
}

const CommandRegistration registration{
    "make-front", "make-front [FRONT.json] -o FOLDER   generate the scenes Home, Menu, Challenge and Account from the front description",
    &makeFront};

} // namespace
} // namespace corvalis_app
