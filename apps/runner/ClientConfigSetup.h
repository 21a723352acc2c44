#pragma once

#include "platform/backend/ClientConfigFile.h"

namespace platform {
class World;
}

namespace corvalis_app {

// Hands FOUND (what platform::findClientConfig found) to WORLD, before any scene loads, and
// says in the log where it came from.
void applyClientConfig(platform::World& world, const platform::FoundClientConfig& found);

} // namespace corvalis_app
