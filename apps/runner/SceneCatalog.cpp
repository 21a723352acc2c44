/*
 * Lists the scenes found in the asset folders and matches a requested name against them.
 * findScene() tries the exact name first and falls back to sceneNames() for a match that ignores
 * case.
 */
#include "SceneCatalog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <set>
#include <system_error>

#include "platform/core/Asset.h"

namespace corvalis_app {
namespace {

std::string lowerCase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

} // namespace

std::vector<std::string> sceneNames() {
    // The set merges a name found under several roots into one and keeps the result sorted.
    std::set<std::string> names;
    for (const auto& root : platform::AssetPaths::roots()) {
        std::error_code unreadable;
        // With the error code, a root whose scenes folder is missing yields no entries and does
        // not throw.
        for (const auto& entry : std::filesystem::directory_iterator(root / "scenes", unreadable)) {
            const auto& path = entry.path();
            std::error_code ignored;
            if (entry.is_regular_file(ignored) && path.extension() == ".json" && path.stem() != "build") {
                names.insert(path.stem().string());
            }
        }
    }
    return {names.begin(), names.end()};
}

std::optional<std::string> findScene(const std::string& name, std::string& note, std::string& error) {
    if (platform::AssetPaths::resolve("scenes/" + name + ".json")) {
        return name;
    }
    const std::vector<std::string> names = sceneNames();
    std::vector<std::string> matches;
    std::copy_if(names.begin(), names.end(), std::back_inserter(matches),
                 [&](const std::string& candidate) { return lowerCase(candidate) == lowerCase(name); });
    // Only a single match is taken. If "Home" and "HOME" both exist, asking for "home" ends in the
    // error that lists the scenes.
    if (matches.size() == 1) {
        note = "no scene named '" + name + "': playing '" + matches.front() +
               "', the one scene whose name matches when case is ignored";
        return matches.front();
    }
    error = "no scene named '" + name + "' in the asset folders; " +
            (names.empty() ? std::string("there are none") : "the scenes there: " + joined(names));
    return std::nullopt;
}

} // namespace corvalis_app
