#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LevelPreview.h"
#include "OnlineScenes.h"

namespace levelgen {

// One level of the menu as the menu description gives it, with what its scene says of it.
struct MenuLevel {
    LevelLook look;
    nlohmann::json preview; // levelPreview of its scene
    std::string musicInfo;
    std::string videoLink;
};

// An achievement entry of the home scene's achievements page.
struct MenuAchievement {
    std::string key; // "Achievement_" + key is set by the level that grants it
    bool hidden = false;
    FiveTexts names;
    FiveTexts details;
};

// The front of the game, from assets/tracks/front.json: the levels in menu order (scene
// names; their records, looks and previews come from their scenes), the closed last entry
// and the achievements.
struct FrontDescription {
    struct Level {
        std::string scene;
        std::string musicInfo;
        std::string videoLink;
    };
    std::vector<Level> levels;
    std::optional<FiveTexts> closedEntry; // the placeholder that ends the list
    std::vector<MenuAchievement> achievements;
    std::optional<OnlineDescription> online; // the account and challenge screens
};

std::optional<FrontDescription> parseFrontDescription(const nlohmann::json& json, std::vector<std::string>& errors);

// Adds LATER's levels that INTO does not list yet at the end of INTO's levels, as a later
// asset folder's list adds to the first's; the rest of INTO stays. True when any was added.
bool appendNewLevels(FrontDescription& into, const FrontDescription& later);

// "Home" (build index 1): the way to the level menu, settings with the tap-along
// calibration, skins, achievements, the language buttons and quit; with the online screens,
// the ways to the challenge and the account.
nlohmann::json makeHomeScene(const FrontDescription& front);

// "Menu" (build index 2): the level selection with every level's preview, records and
// music, the skin preview and skin buttons, the seasonal collectibles, the loading page.
// SKIN_MESHES: the meshes of the skins by index, as the levels' lines carry them.
nlohmann::json makeMenuScene(const FrontDescription& front, const std::vector<MenuLevel>& levels,
                             const std::vector<std::string>& skinMeshes);

// The skins' meshes of a level scene's line, by skin index.
std::vector<std::string> skinMeshesOf(const nlohmann::json& levelScene);

} // namespace levelgen
