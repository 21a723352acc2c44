#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::gfx {

// Resolves an asset name from level data inside `assetDirectory`. Absolute names and
// names with a ".." part would reach outside it and come back empty.
std::optional<std::string> resolveAssetPath(const std::string& assetDirectory, std::string_view name);

} // namespace platform::gfx
