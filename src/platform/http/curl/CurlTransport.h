#pragma once

#include <memory>

#include "platform/http/HttpSettings.h"
#include "platform/http/HttpTransport.h"

namespace platform {

// Requests over libcurl on one worker thread of its own (the multi interface), so the frame
// thread never waits on the network. TLS is always verified: against the system's store, or
// only against the configured CA file. Destruction cancels what runs and joins the worker.
class CurlTransport : public HttpTransport {
public:
    explicit CurlTransport(HttpSettings settings = {});
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void start(Id id, HttpRequest request) override;
    void cancel(Id id) override;
    std::vector<Finished> takeFinished() override;

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

} // namespace platform
