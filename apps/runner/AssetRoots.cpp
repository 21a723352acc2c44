/*
 * Builds the ordered list of folders that asset lookup searches, with one optional folder of the
 * user's own in front of three fixed ones, and then registers the maker of the merged level menu.
 * The order of the pushes is the search order.
 */
#include "AssetRoots.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "FrontMenu.h"
#include "platform/core/Asset.h"
#include "platform/core/Log.h"
#include "platform/prefs/UserDataFolder.h"

namespace corvalis_app {
namespace {

// The error_code overload makes a path that cannot be examined count as no folder instead of
// throwing.
bool isFolder(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

// The environment's own folder, or empty when unset or not a folder (then logged).
std::string environmentFolder() {
    const char* value = std::getenv("CORVALIS_ASSETS");
    if (!value || !*value) {
        return {};
    }
    if (!isFolder(value)) {
        platform::Log::write(std::string("CORVALIS_ASSETS names no folder ('") + value + "'): left out");
        return {};
    }
    return value;
}

} // namespace

void setUpAssetRoots(const std::string& ownFolder) {
    std::vector<std::filesystem::path> roots;
    // A folder given by the caller hides the environment's: the variable is then not even read, so
    // a wrong value in it is not logged.
    const std::string own = ownFolder.empty() ? environmentFolder() : ownFolder;
    if (!own.empty()) {
        roots.emplace_back(own);
    }
    roots.emplace_back(CORVALIS_ASSET_DIR);
    roots.emplace_back(CORVALIS_GENERATED_ASSET_DIR);
    roots.push_back(playerLevelsFolder());
    platform::AssetPaths::setRoots(std::move(roots));
    listEveryFoldersLevelsInTheMenu();
}

std::filesystem::path playerLevelsFolder() { return platform::userDataFolder() / "assets"; }

bool checkAssetsOption(const std::string& folder, std::string& error) {
    if (isFolder(folder)) {
        return true;
    }
    error = "--assets: '" + folder + "' is not a folder";
    return false;
}

} // namespace corvalis_app
