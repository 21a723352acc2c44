#include "AssetRoots.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/core/Asset.h"

namespace corvalis_app {

void setUpAssetRoots() {
    std::vector<std::filesystem::path> roots;
    if (const char* override = std::getenv("CORVALIS_ASSETS"); override && *override) {
        roots.emplace_back(override);
    }
    roots.emplace_back(CORVALIS_ASSET_DIR);
    roots.emplace_back(CORVALIS_GENERATED_ASSET_DIR);
    platform::AssetPaths::setRoots(std::move(roots));
}

} // namespace corvalis_app
