/*
 * Keeps the configuration in config_, then passes its CA file to the HTTP system and its server
 * and title to the back-end system.
 */
#include "platform/backend/ClientConfig.h"

#include "platform/backend/BackendSystem.h"
#include "platform/core/World.h"
#include "platform/http/HttpSystem.h"

namespace platform {

void ClientConfigSystem::apply(ClientConfig config) {
    config_ = std::move(config);
    HttpSettings http;
    http.caFile = config_.caFile;
    world_.system<HttpSystem>().configure(http);
    world_.system<BackendSystem>().configure({config_.serverUrl, config_.titleId});
}

} // namespace platform
