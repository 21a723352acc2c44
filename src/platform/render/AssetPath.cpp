/*
 * Checks an asset name part by part and joins it to the asset directory, working on the text
 * alone, so the file need not exist.
 */
#include "platform/render/AssetPath.h"

#include <filesystem>

namespace platform::gfx {

std::optional<std::string> resolveAssetPath(const std::string& assetDirectory, std::string_view name) {
    const std::filesystem::path relative(name);
    if (name.empty() || relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
        return std::nullopt;
    }
    for (const auto& part : relative) {
        // Only a whole part counts: "a/../b" is refused, "a..b" passes.
        if (part == "..") {
            return std::nullopt;
        }
    }
    return (std::filesystem::path(assetDirectory) / relative).lexically_normal().string();
}

} // namespace platform::gfx
