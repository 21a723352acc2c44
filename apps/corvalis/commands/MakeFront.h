#pragma once

#include <filesystem>
#include <string>

namespace corvalis_app {

// Writes Home.json and Menu.json into OUT_FOLDER from the front description FRONT_FILE, with
// the asset folders set up; each is checked as `validate` checks before it replaces the old
// one. False, with every problem printed under COMMAND's name, when either is not written.
bool makeFrontScenes(const std::filesystem::path& frontFile, const std::filesystem::path& outFolder,
                     const std::string& command);

} // namespace corvalis_app
