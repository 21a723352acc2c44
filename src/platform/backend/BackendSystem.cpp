#include "platform/backend/BackendSystem.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/http/HttpSystem.h"

namespace platform {

void BackendSystem::configure(BackendClient::Settings settings) {
    settings_ = std::move(settings);
    refreshCall_.cancel();
    client_.reset();
    sawSession_ = false;
}

BackendClient& BackendSystem::client() {
    if (!client_) {
        client_ = std::make_unique<BackendClient>(world_.system<HttpSystem>().client(), settings_);
    }
    return *client_;
}

void BackendSystem::animate(double deltaSeconds) {
    if (!client_ || !client_->hasSession()) {
        // A refresh of a session given up is of no use, and its answer must not touch the next one.
        refreshCall_.cancel();
        sawSession_ = false;
        return;
    }
    if (!sawSession_) {
        sawSession_ = true;
        untilRefresh_ = kRefreshSeconds;
    }
    if (refreshCall_.pending()) {
        return;
    }
    untilRefresh_ -= deltaSeconds;
    if (untilRefresh_ <= 0) {
        refresh();
    }
}

void BackendSystem::refresh() {
    refreshCall_ = client_->refreshSession([this](const SessionResult&) { untilRefresh_ = kRefreshSeconds; },
                                           [this](const BackendError& error) { refreshFailed(error); });
}

void BackendSystem::refreshFailed(const BackendError& error) {
    // The client has ended a session the server no longer knows.
    if (!client_->hasSession()) {
        Log::write("backend: the session has ended (" + error.name + "); log in again");
        return;
    }
    Log::write("backend: the session refresh failed (" + error.text() + "); trying again in a minute");
    untilRefresh_ = kRetrySeconds;
}

} // namespace platform
