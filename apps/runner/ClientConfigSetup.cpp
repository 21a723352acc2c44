/*
 * Passes the configuration that was found to the world's ClientConfigSystem and logs its source
 * and server; an empty file path is what marks the built-in defaults.
 */
#include "ClientConfigSetup.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace corvalis_app {

void applyClientConfig(platform::World& world, const platform::FoundClientConfig& found) {
    world.system<platform::ClientConfigSystem>().apply(found.config);
    const std::string& server = found.config.serverUrl;
    if (found.file.empty()) {
        platform::Log::write("client configuration: none given, none in " + platform::userClientConfigFile().string() +
                             "; the defaults, a local server at " + server);
    } else {
        platform::Log::write("client configuration: " + found.file.string() + ", server " + server);
    }
}

} // namespace corvalis_app
