/*
 * Keeps the registered scene settings in one process-wide list, in the order they were added, and
 * finds them by key.
 */
#include "platform/core/SceneSetting.h"

#include <algorithm>

namespace platform {
namespace {

// Built on first use, so static initialisers in other files can register settings whatever order
// they run in.
std::vector<SceneSetting>& registry() {
    static std::vector<SceneSetting> settings;
    return settings;
}

} // namespace

void SceneSettings::add(SceneSetting setting) { registry().push_back(std::move(setting)); }

const SceneSetting* SceneSettings::find(const std::string& key) {
    auto& all = registry();
    auto it = std::find_if(all.begin(), all.end(), [&](const SceneSetting& s) { return s.key == key; });
    return it == all.end() ? nullptr : &*it;
}

const std::vector<SceneSetting>& SceneSettings::all() { return registry(); }

} // namespace platform
