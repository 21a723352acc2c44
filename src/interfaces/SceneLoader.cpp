/*
 * Switches scenes directly by build index, first dropping the preview music when the scene being
 * left is a level.
 */
#include "interfaces/SceneLoader.h"

#include "interfaces/MenuMusic.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene/SceneManager.h"

namespace Tessaro::interfaces {
namespace {
const platform::RegisterComponent<SceneLoader> registration{"SceneLoader"};
constexpr int kLastFrontSceneIndex = 2;
} // namespace

void SceneLoader::describe(platform::Describer<SceneLoader>& d) {
    d.field("SceneId", &SceneLoader::SceneId).method("Load", &SceneLoader::Load);
}

void SceneLoader::Load() {
    auto& scenes = world().system<platform::SceneManager>();
    // Tests the active scene and not SceneId, so it has to run before the load: "Menu" (2) to a
    // level keeps the music, level 3 to "Menu" stops it.
    if (scenes.activeBuildIndex() > kLastFrontSceneIndex) {
        MenuMusic::stop(world());
    }
    scenes.loadScene(SceneId);
}

} // namespace Tessaro::interfaces
