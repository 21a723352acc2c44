/*
 * Construction swaps the world's HTTP transport for a fake one and points the back-end at a
 * made-up server, so it must come before the first request. A test lets the code under test send
 * something, looks at the newest request, answers it and then steps the world so that the answer
 * is handled.
 */
#pragma once
// The world's back-end over a fake transport, with a logged-in session when asked for.

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "platform/backend/BackendSystem.h"
#include "platform/core/World.h"
#include "platform/http/HttpSystem.h"
#include "support/FakeHttpTransport.h"

namespace corvalis_test {

class FakeBackend {
public:
    explicit FakeBackend(platform::World& world) : world_(world) {
        auto transport = std::make_unique<FakeHttpTransport>();
        fake_ = transport.get();
        world.system<platform::HttpSystem>().useTransport(std::move(transport));
        world.system<platform::BackendSystem>().configure({"https://server", "C0FFEE"});
    }

    // The log-in is itself a request and stays in the count that sent() returns, so tests compare
    // counts or start without a session.
    void logIn(const std::string& player = "P1") {
        auto call = client().loginWithEmail("ann@example.com", "secret1", {}, {});
        answer(200, R"({"player_id":")" + player + R"(","session_ticket":"t","expires_at_ms":1})");
        world_.step(1.0 / 120.0);
    }

    platform::BackendClient& client() { return world_.system<platform::BackendSystem>().client(); }
    std::size_t sent() const { return fake_->started.size(); }
    // The path after the server, of the last request ("/v1/login").
    std::string lastPath() const { return last().url.substr(std::string("https://server").size()); }
    nlohmann::json lastBody() const { return nlohmann::json::parse(last().body); }
    void answer(long status, const std::string& body) { fake_->answer(fake_->lastId(), status, body); }
    void fail() { answer(503, R"({"error":{"code":1123,"name":"ServiceUnavailable","message":"down"}})"); }

private:
    const platform::HttpRequest& last() const { return fake_->started.at(fake_->lastId()); }

    platform::World& world_;
    // Not owned: the HTTP system takes the transport, so this pointer is good only while that
    // system keeps it.
    FakeHttpTransport* fake_ = nullptr;
};

} // namespace corvalis_test
