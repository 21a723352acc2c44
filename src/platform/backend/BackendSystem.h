#pragma once

#include <memory>

#include "platform/backend/BackendClient.h"
#include "platform/core/WorldSystem.h"

namespace platform {

class World;

// The world's back-end client, over the world's HTTP client (HttpSystem). It lives as long as
// the world, so a log-in's session outlives every scene change.
class BackendSystem : public WorldSystem {
public:
    explicit BackendSystem(World& world) : world_(world) {}

    // The server and title; a change ends the session (a ticket belongs to its server).
    void configure(BackendClient::Settings settings);
    BackendClient& client();

private:
    World& world_;
    BackendClient::Settings settings_;
    std::unique_ptr<BackendClient> client_;
};

} // namespace platform
