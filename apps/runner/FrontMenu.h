#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FrontScenes.h"

namespace corvalis_app {

// Where an asset folder keeps its front description.
inline constexpr const char* kFrontFile = "tracks/front.json";

// The front description in FILE; nothing when it cannot be read or is no description, each
// problem in PROBLEMS naming FILE.
std::optional<levelgen::FrontDescription> readFrontDescription(const std::filesystem::path& file,
                                                               std::vector<std::string>& problems);

// What becomes of a level whose scene is not in the asset folders or holds no level.
enum class BrokenLevel { RefuseTheMenu, LeaveItOut };

// The "Menu" scene of FRONT, each level's look and preview read from its scene in the asset
// folders. Every broken level is in PROBLEMS; it refuses the menu or is left out of it.
std::optional<nlohmann::json> makeMenuFromAssets(const levelgen::FrontDescription& front, BrokenLevel broken,
                                                 std::vector<std::string>& problems);

// The front descriptions of the asset folders merged as their build lists are: the first
// folder's, then the levels of each later folder's that it does not list yet. EXTENDED says
// whether a later folder added any. Nothing when no folder has one, or the first's is damaged;
// a damaged later one is left out. Every damage is in PROBLEMS.
std::optional<levelgen::FrontDescription> mergedFrontDescription(bool& extended, std::vector<std::string>& problems);

// Scenes named "Menu" are made from the merged front descriptions when a folder searched after
// the first adds levels (those the player made from songs), so the menu lists them; otherwise,
// and when that menu cannot be made, the Menu scene file is loaded as it stands.
void listEveryFoldersLevelsInTheMenu();

} // namespace corvalis_app
