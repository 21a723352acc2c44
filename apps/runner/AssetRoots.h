#pragma once

#include <filesystem>
#include <string>

namespace corvalis_app {

// Points the engine's asset lookup at the asset folders, searched in this order: the
// player's own folder (OWN_FOLDER, a command's `--assets DIR`, else the environment's
// CORVALIS_ASSETS), the shipped assets folder, the folder of files generated at build time,
// and the levels the player made from songs (playerLevelsFolder()). The first folder holding
// a path wins, so an own scenes/build.json gives the build indices; the folders after it add
// their scenes to the list, and their front descriptions their levels to the level menu
// (listEveryFoldersLevelsInTheMenu). A CORVALIS_ASSETS that names no folder is logged and left out.
void setUpAssetRoots(const std::string& ownFolder = {});

// Where `play --from-audio` puts the levels it makes: "assets" in the player's data folder.
std::filesystem::path playerLevelsFolder();

// Checks the value of `--assets`: false with ERROR when it names no folder.
bool checkAssetsOption(const std::string& folder, std::string& error);

} // namespace corvalis_app
