/*
 * Makes the level menu from the front descriptions and scene files of the asset folders. Once
 * listEveryFoldersLevelsInTheMenu has registered makeMergedMenu, a request for "Menu" merges the
 * descriptions, reads each listed level's scene and hands the results to makeMenuScene. Problems
 * are collected as text along the way, and makeMergedMenu logs them at the end. An empty result
 * means that no menu was made here.
 */
#include "FrontMenu.h"

#include <system_error>
#include <utility>

#include "JsonFile.h"
#include "LevelPreview.h"
#include "platform/core/Asset.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneManager.h"

namespace corvalis_app {
namespace {

namespace fs = std::filesystem;

// The number of skin meshes passed to makeMenuScene, whatever number the levels supply.
constexpr std::size_t kSkinCount = 6;

// The menu's entry for ENTRY, from its scene; SKIN_MESHES are taken from the first level read.
std::optional<levelgen::MenuLevel> readMenuLevel(const levelgen::FrontDescription::Level& entry,
                                                 std::vector<std::string>& skinMeshes, std::string& problem) {
    const auto file = platform::AssetPaths::resolve("scenes/" + entry.scene + ".json");
    if (!file) {
        problem = "no scene '" + entry.scene + "' in the asset folders";
        return std::nullopt;
    }
    std::string error;
    const auto scene = levelgen::readJsonFile(*file, error);
    if (!scene) {
        problem = file->string() + ": " + error;
        return std::nullopt;
    }
    auto look = levelgen::readLevelLook(*scene, entry.scene, error);
    if (!look) {
        problem = error;
        return std::nullopt;
    }
    // A level that failed above has already returned, so it cannot supply the meshes. If a good
    // level yields none, the list stays empty and the next good level is tried.
    if (skinMeshes.empty()) {
        skinMeshes = levelgen::skinMeshesOf(*scene);
    }
    return levelgen::MenuLevel{std::move(*look), levelgen::levelPreview(*scene, entry.scene + "Preview"),
                               entry.musicInfo, entry.videoLink};
}

// The scene maker given to SceneManager; it declines every name but "Menu". It reads the folders
// anew on each call, so a level added since the last one is picked up.
std::optional<nlohmann::json> makeMergedMenu(const std::string& name) {
    if (name != "Menu") {
        return std::nullopt;
    }
    bool extended = false;
    std::vector<std::string> problems;
    auto front = mergedFrontDescription(extended, problems);
    std::optional<nlohmann::json> menu;
    // When no later folder added a level, the menu is not built, but the problems met while
    // merging are still logged.
    if (front && extended) {
        menu = makeMenuFromAssets(*front, BrokenLevel::LeaveItOut, problems);
    }
    for (const auto& problem : problems) {
        platform::Log::write("level menu: " + problem);
    }
    return menu;
}

} // namespace

std::optional<levelgen::FrontDescription> readFrontDescription(const fs::path& file, std::vector<std::string>& problems) {
    std::string error;
    const auto json = levelgen::readJsonFile(file, error);
    if (!json) {
        problems.push_back(file.string() + ": " + error);
        return std::nullopt;
    }
    std::vector<std::string> errors;
    auto front = levelgen::parseFrontDescription(*json, errors);
    // The parser's errors are passed on whether or not it returned a description.
    for (const auto& each : errors) {
        problems.push_back(file.string() + ": " + each);
    }
    return front;
}

std::optional<nlohmann::json> makeMenuFromAssets(const levelgen::FrontDescription& front, BrokenLevel broken,
                                                 std::vector<std::string>& problems) {
    std::vector<levelgen::MenuLevel> levels;
    std::vector<std::string> skinMeshes;
    for (const auto& entry : front.levels) {
        std::string problem;
        auto level = readMenuLevel(entry, skinMeshes, problem);
        if (!level) {
            problems.push_back(broken == BrokenLevel::LeaveItOut ? problem + ": left out of the menu" : problem);
            if (broken == BrokenLevel::RefuseTheMenu) {
                return std::nullopt;
            }
            continue;
        }
        levels.push_back(std::move(*level));
    }
    // Brings the list to exactly kSkinCount names: four meshes gain two "cube" entries, eight lose
    // their last two, and a menu without levels gets six cubes.
    skinMeshes.resize(kSkinCount, "cube");
    return levelgen::makeMenuScene(front, levels, skinMeshes);
}

std::optional<levelgen::FrontDescription> mergedFrontDescription(bool& extended, std::vector<std::string>& problems) {
    extended = false;
    std::optional<levelgen::FrontDescription> merged;
    bool first = true;
    for (const auto& root : platform::AssetPaths::roots()) {
        std::error_code ignored;
        const fs::path file = root / kFrontFile;
        if (!fs::is_regular_file(file, ignored)) {
            continue;
        }
        auto front = readFrontDescription(file, problems);
        // "First" is the first folder that has a front file, not the first folder searched, as
        // folders without one were skipped above. Its description is the base for the rest, so
        // damage there ends the merge.
        if (first) {
            if (!front) {
                return std::nullopt;
            }
            merged = std::move(front);
            // A later description that could not be read is null and is passed over; its problems
            // are already in the list.
            first = false;
        } else if (front && levelgen::appendNewLevels(*merged, *front)) {
            extended = true;
        }
    }
    return merged;
}

void listEveryFoldersLevelsInTheMenu() { platform::SceneManager::setSceneMaker(&makeMergedMenu); }

} // namespace corvalis_app
