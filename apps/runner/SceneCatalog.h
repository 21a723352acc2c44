#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvalis_app {

// The scenes a run can name: every scenes/NAME.json in the asset folders (the build list
// aside), sorted, each name once.
std::vector<std::string> sceneNames();

// The scene NAME stands for: NAME when there is such a scene, else the only one whose name
// matches NAME when case is ignored (and NOTE says so). Nothing, with ERROR listing the
// scenes there are, when none or several fit.
std::optional<std::string> findScene(const std::string& name, std::string& note, std::string& error);

} // namespace corvalis_app
