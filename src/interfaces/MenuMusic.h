#pragma once

namespace platform {
class World;
}

namespace Tessaro::interfaces {

// The menu's preview music: the scene object "MenuAudioSource", kept alive from the menu into
// a level so it plays on through the loading page. Leaving a level must remove it.
class MenuMusic {
public:
    static constexpr const char* kObjectName = "MenuAudioSource";
    // Destroys the object when there is one; nothing otherwise.
    static void stop(platform::World& world);
};

} // namespace Tessaro::interfaces
