#pragma once

#include <string>

namespace corvalis_app {

// Points the engine's asset lookup at the asset folders, searched in this order: the
// player's own folder (OWN_FOLDER, a command's `--assets DIR`, else the environment's
// CORVALIS_ASSETS), the shipped assets folder, the folder of files generated at build time.
// The first folder holding a path wins, so an own scenes/build.json replaces the shipped
// list. A CORVALIS_ASSETS that names no folder is logged and left out.
void setUpAssetRoots(const std::string& ownFolder = {});

// Checks the value of `--assets`: false with ERROR when it names no folder.
bool checkAssetsOption(const std::string& folder, std::string& error);

} // namespace corvalis_app
