/*
 * Finds asset files under the root folders and loads them through the loader registered for their
 * type. Roots, loaders and cached resources are shared by the whole program, so roots and loaders
 * must be set before the first load that needs them. A cached resource is returned without looking
 * at the roots again, so it stays in use after setRoots until clearCache is called.
 */
#include "platform/core/Asset.h"

#include <map>
#include <utility>

#include "platform/core/ShortText.h"

namespace platform {
namespace {

std::vector<std::filesystem::path>& rootList() {
    static std::vector<std::filesystem::path> roots;
    return roots;
}

std::map<std::type_index, AssetLoaders::Loader>& loaders() {
    static std::map<std::type_index, AssetLoaders::Loader> all;
    return all;
}

// The type is part of the key because the pointers are untyped: one file loaded as two types needs
// two entries.
std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>>& cache() {
    static std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> entries;
    return entries;
}

} // namespace

void AssetPaths::setRoots(std::vector<std::filesystem::path> roots) { rootList() = std::move(roots); }

const std::vector<std::filesystem::path>& AssetPaths::roots() { return rootList(); }

bool AssetPaths::isSafeRelative(const std::string& relative) { return pathProblem(relative).empty(); }

// The texts carry on a sentence that load() begins with "asset path '...'".
std::string AssetPaths::pathProblem(const std::string& relative) {
    if (relative.empty()) {
        return "must not be empty";
    }
    if (relative.find('\0') != std::string::npos) {
        return "must not contain a NUL character";
    }
    std::filesystem::path p(relative);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) {
        return "must be relative";
    }
    // Whole path parts are compared: "music/../x.ogg" is refused, but "a..b.ogg" is allowed.
    for (const auto& part : p) {
        if (part == "..") {
            return "must stay inside the asset folders";
        }
    }
    return {};
}

std::optional<std::filesystem::path> AssetPaths::resolve(const std::string& relative) {
    if (!isSafeRelative(relative)) {
        return std::nullopt;
    }
    // The first root that has the file wins, so the order given to setRoots matters.
    for (const auto& root : rootList()) {
        auto candidate = root / relative;
        // With an error code, a root that cannot be looked into is passed over instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) {
            return candidate;
        }
    }
    return std::nullopt;
}

void AssetLoaders::registerErased(std::type_index type, Loader loader) { loaders()[type] = std::move(loader); }

std::shared_ptr<const void> AssetLoaders::load(std::type_index type, const std::string& path, std::string& error) {
    auto key = std::make_pair(type, path);
    if (auto hit = cache().find(key); hit != cache().end()) {
        return hit->second;
    }
    if (const std::string problem = AssetPaths::pathProblem(path); !problem.empty()) {
        error = "asset path '" + shortText(path) + "' " + problem;
        return nullptr;
    }
    auto file = AssetPaths::resolve(path);
    if (!file) {
        error = "asset not found: '" + shortText(path) + "'";
        return nullptr;
    }
    std::shared_ptr<const void> resource;
    if (auto loader = loaders().find(type); loader != loaders().end()) {
        resource = loader->second(*file, error);
        if (!resource) {
            // Null with an empty error means that no loader is registered, so a loader that fails
            // without a reason gets a general one here.
            if (error.empty()) {
                error = "asset could not be loaded: '" + shortText(path) + "'";
            }
            return nullptr;
        }
    } else {
        return nullptr; // no loader for this kind yet: the file exists, which is all we can check
    }
    // Only successes are kept, so a failed load is tried again next time.
    cache()[key] = resource;
    return resource;
}

// Drops only the cache's share; a resource still held elsewhere lives on.
void AssetLoaders::clearCache() { cache().clear(); }

} // namespace platform
