/*
 * Looks the music object up by name on every call, so no pointer to it has to survive a scene
 * change.
 */
#include "interfaces/MenuMusic.h"

#include "platform/core/World.h"

namespace Tessaro::interfaces {

void MenuMusic::stop(platform::World& world) {
    if (platform::GameObject* music = world.findObject(kObjectName)) {
        world.destroy(*music);
    }
}

} // namespace Tessaro::interfaces
