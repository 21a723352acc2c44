#include "platform/backend/BackendSystem.h"

#include "platform/core/World.h"
#include "platform/http/HttpSystem.h"

namespace platform {

void BackendSystem::configure(BackendClient::Settings settings) {
    settings_ = std::move(settings);
    client_.reset();
}

BackendClient& BackendSystem::client() {
    if (!client_) {
        client_ = std::make_unique<BackendClient>(world_.system<HttpSystem>().client(), settings_);
    }
    return *client_;
}

} // namespace platform
