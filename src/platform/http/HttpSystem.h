#pragma once

#include <memory>

#include "platform/core/WorldSystem.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpSettings.h"

namespace platform {

class World;

// The world's HTTP client. Requests run off the frame thread; their callbacks run in the
// frame's animate phase, before tweens, so a callback's tweens start that frame. The libcurl
// transport is made at the first request with the settings given by then.
class HttpSystem : public WorldSystem {
public:
    explicit HttpSystem(World& /*world*/) {}
    int order() const override { return -50; }
    void animate(double /*deltaSeconds*/) override;

    // Before the first request: later settings would not reach requests already made.
    void configure(HttpSettings settings) { settings_ = std::move(settings); }
    // Replaces the transport (tests), before anything sends: BackendSystem keeps the client.
    void useTransport(std::unique_ptr<HttpTransport> transport);
    HttpClient& client();

private:
    HttpSettings settings_;
    std::unique_ptr<HttpClient> client_;
};

} // namespace platform
