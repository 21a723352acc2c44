#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

namespace platform {

// What carries requests for an HttpClient: libcurl in the game (CurlTransport), a fake in the
// unit tests. Called only from the frame thread; a transport may work on threads of its own.
class HttpTransport {
public:
    using Id = std::uint64_t;
    using Finished = std::pair<Id, HttpResponse>;

    virtual ~HttpTransport() = default;
    virtual void start(Id id, HttpRequest request) = 0;
    // Forgets a request: it is never among the finished.
    virtual void cancel(Id id) = 0;
    // The requests finished since the last call, in the order they finished.
    virtual std::vector<Finished> takeFinished() = 0;
};

} // namespace platform
