#pragma once

namespace corvalis_app {

// Points the engine's asset lookup at the shipped assets folder and the folder of files
// generated at build time; CORVALIS_ASSETS (a folder) overrides the shipped one.
void setUpAssetRoots();

} // namespace corvalis_app
