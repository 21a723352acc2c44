// `corvalis make-front`: the front scenes "Login", "Home" and "Menu", from the front
// description and the level scenes it names.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "AssetRoots.h"
#include "Command.h"
#include "FrontScenes.h"
#include "JsonFile.h"
#include "LoginScene.h"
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
    const auto front = levelgen::parseFrontDescription(*json, errors);
    for (const auto& error : errors) {
        std::fprintf(stderr, "%s: %s\n", frontFile->c_str(), error.c_str());
    }
    std::vector<levelgen::MenuLevel> levels;
    std::vector<std::string> skinMeshes;
    if (!front || !readLevels(*front, levels, skinMeshes)) {
        return 1;
    }
    const bool home = writeCheckedScene(options->outFolder / "Home.json", levelgen::makeHomeScene(*front));
    const bool menu =
        writeCheckedScene(options->outFolder / "Menu.json", levelgen::makeMenuScene(*front, levels, skinMeshes));
    std::vector<std::string> loginErrors;
    const auto login = levelgen::makeLoginScene(*json, loginErrors);
    for (const auto& error : loginErrors) {
        std::fprintf(stderr, "%s: %s\n", frontFile->c_str(), error.c_str());
    }
    const bool loginWritten = login && writeCheckedScene(options->outFolder / "Login.json", *login);
    return home && menu && loginWritten ? 0 : 1;
}

const CommandRegistration registration{
    "make-front", "make-front [FRONT.json] -o FOLDER   generate the scenes Login, Home and Menu from the front description",
    &makeFront};

} // namespace
} // namespace corvalis_app
