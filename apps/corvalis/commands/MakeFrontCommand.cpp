// `corvalis make-front`: the front scenes "Login", "Home" and "Menu", from the front
// description and the level scenes it names.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "AssetRoots.h"
#include "Command.h"
#include "FrontMenu.h"
#include "FrontScenes.h"
#include "JsonFile.h"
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

// Checked as `validate` checks, through a file beside OUT, before it replaces OUT.
bool writeCheckedScene(const fs::path& out, const nlohmann::json& scene, const std::string& command) {
    return replaceFile(out, levelgen::scene::format(scene), command, [&](const fs::path& partial) {
        const auto problems = platform::SceneLoader::validateFile(partial);
        if (!problems.empty()) {
            std::fprintf(stderr, "corvalis %s: the scene made for '%s' has problems; nothing written:\n%s",
                         command.c_str(), out.c_str(), platform::describeIssues(problems).c_str());
        }
        return problems.empty();
    });
}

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
    return login && writeCheckedScene(outFolder / "Login.json", *login, "make-front");
}

int makeFront(const std::vector<std::string>& args) {
    const auto options = parseOptions(args);
    if (!options) {
        return 2;
    }
    setUpAssetRoots(std::string());
    const auto frontFile = options->frontFile.empty() ? platform::AssetPaths::resolve(kFrontFile)
                                                      : std::optional<fs::path>(options->frontFile);
    if (!frontFile) {
        std::fprintf(stderr, "corvalis make-front: no %s in the asset folders\n", kFrontFile);
        return 1;
    }
    const bool homeAndMenu = makeFrontScenes(*frontFile, options->outFolder, "make-front");
    return makeLoginSceneFile(*frontFile, options->outFolder) && homeAndMenu ? 0 : 1;
}

const CommandRegistration registration{
    "make-front", "make-front [FRONT.json] -o FOLDER   generate the scenes Login, Home and Menu from the front description",
    &makeFront};

} // namespace

bool makeFrontScenes(const fs::path& frontFile, const fs::path& outFolder, const std::string& command) {
    std::vector<std::string> problems;
    const auto front = readFrontDescription(frontFile, problems);
    const auto menu = front ? makeMenuFromAssets(*front, BrokenLevel::RefuseTheMenu, problems) : std::nullopt;
    for (const auto& problem : problems) {
        std::fprintf(stderr, "corvalis %s: %s\n", command.c_str(), problem.c_str());
    }
    if (!menu) {
        return false;
    }
    const bool home = writeCheckedScene(outFolder / "Home.json", levelgen::makeHomeScene(*front), command);
    return writeCheckedScene(outFolder / "Menu.json", *menu, command) && home;
}

} // namespace corvalis_app
