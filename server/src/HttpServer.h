#pragma once
// HTTP/1.1 front end on Boost.Beast: TLS 1.2+ through asio::ssl (plain HTTP only on loopback;
// a plain-HTTP request to the TLS port is answered 400), header and body limits, idle and
// read time-outs, a connection cap, and graceful shutdown.
// Requests are parsed on the I/O threads and handled there when they wait only for the store
// and an I/O thread can be spared, else on a bounded worker pool.

#include "Config.h"
#include "Service.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace corvalis::server {

class AccessLog;

class HttpServer {
public:
    HttpServer(const Config& config, Service& service);
    ~HttpServer();
    // Binds and listens; returns the port (useful when the configured port is 0).
    uint16_t listen();
    struct DrainReport {
        std::size_t finished = 0; // connections open at the stop that ended within the grace time
        std::size_t cutOff = 0;   // still busy when the grace time ran out, closed
    };
    // Serves until SIGTERM or SIGINT, then finishes requests in flight and returns.
    DrainReport run();
    void requestStop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace corvalis::server
