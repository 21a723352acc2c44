/*
 * Passes finished answers to their callbacks on each animate(), once client() or useTransport()
 * has made a client.
 */
#include "platform/http/HttpSystem.h"

#include "platform/http/curl/CurlTransport.h"

namespace platform {

void HttpSystem::animate(double /*deltaSeconds*/) {
    if (client_) {
        client_->deliver();
    }
}

void HttpSystem::useTransport(std::unique_ptr<HttpTransport> transport) {
    // A client made earlier is destroyed here, which cancels its requests and invalidates
    // references got from client().
    client_ = std::make_unique<HttpClient>(std::move(transport));
}

HttpClient& HttpSystem::client() {
    if (!client_) {
        client_ = std::make_unique<HttpClient>(std::make_unique<CurlTransport>(settings_));
    }
    return *client_;
}

} // namespace platform
