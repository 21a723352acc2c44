#pragma once

#include <string>

namespace platform {

// How a request ended. Anything but None means no answer arrived: `status` is 0.
enum class HttpFailure {
    None,
    Connection, // no connection, refused, reset, or the URL is not http/https
    Timeout,    // the request's time-out passed
    Tls,        // the server's certificate did not verify, or no TLS could be agreed
    TooLarge,   // the answer was longer than the transport accepts
};

struct HttpResponse {
    HttpFailure failure = HttpFailure::None;
    long status = 0;
    std::string body;
    std::string error; // what failed, for the log (never the request's body)

    // An answer arrived with a status below 400.
    bool ok() const { return failure == HttpFailure::None && status > 0 && status < 400; }
};

} // namespace platform
