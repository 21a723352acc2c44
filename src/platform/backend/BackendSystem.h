#pragma once

#include <memory>

#include "platform/backend/BackendClient.h"
#include "platform/core/WorldSystem.h"

namespace platform {

class World;

// The world's back-end client, over the world's HTTP client (HttpSystem). It lives as long as
// the world, so a log-in's session outlives every scene change. While the game runs, a live
// session is refreshed on the frame clock before the server lets it expire (24 h); when the
// server says it has expired, the session ends.
class BackendSystem : public WorldSystem {
public:
    // A session is refreshed this long after it began or was last refreshed: far inside the
    // server's 24 hours, so many failed tries (offline, a server restart) still leave time.
    static constexpr double kRefreshSeconds = 3600;
    // After a refresh that got no answer or a refusal other than expiry.
    static constexpr double kRetrySeconds = 60;

    explicit BackendSystem(World& world) : world_(world) {}

    // The server and title; a change ends the session (a ticket belongs to its server).
    void configure(BackendClient::Settings settings);
    BackendClient& client();

    void animate(double deltaSeconds) override;

private:
    void refresh();
    void refreshFailed(const BackendError& error);

    World& world_;
    BackendClient::Settings settings_;
    std::unique_ptr<BackendClient> client_;
    bool sawSession_ = false;
    double untilRefresh_ = kRefreshSeconds;
    HttpCall refreshCall_;
};

} // namespace platform
