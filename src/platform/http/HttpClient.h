#pragma once

#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/http/HttpTransport.h"

namespace platform {

class HttpClient;

// The sender's hold on one request. Dropping it (or cancel()) cancels the request: its
// callback never runs, so an owner that keeps its HttpCall as a member gets no callback
// after it is gone. Outliving the client is safe.
class HttpCall {
public:
    HttpCall() = default;
    HttpCall(HttpCall&& other) noexcept;
    HttpCall& operator=(HttpCall&& other) noexcept;
    HttpCall(const HttpCall&) = delete;
    HttpCall& operator=(const HttpCall&) = delete;
    ~HttpCall() { cancel(); }

    // Whether its callback is still to come.
    bool pending() const;
    void cancel();
    // Lets the request run on without a holder; its callback still comes.
    void detach();

private:
    friend class HttpClient;
    struct Pending;
    HttpCall(std::weak_ptr<Pending> pending, std::uint64_t id) : pending_(std::move(pending)), id_(id) {}
    std::weak_ptr<Pending> pending_;
    std::uint64_t id_ = 0;
};

// Sends requests through a transport and runs their callbacks on the thread that calls
// deliver(), the frame thread: the transport may work elsewhere, the callbacks never do.
class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;

    explicit HttpClient(std::unique_ptr<HttpTransport> transport);
    ~HttpClient(); // cancels every request; no callback runs after
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    [[nodiscard]] HttpCall send(HttpRequest request, Callback callback);
    // Runs the callbacks of the requests finished since the last call. A callback may send
    // and cancel requests.
    void deliver();
    std::size_t pendingCount() const;

private:
    std::unique_ptr<HttpTransport> transport_;
    std::shared_ptr<HttpCall::Pending> pending_;
    HttpTransport::Id nextId_ = 1;
};

struct HttpCall::Pending {
    HttpTransport* transport = nullptr;
    std::unordered_map<HttpTransport::Id, HttpClient::Callback> callbacks;
};

} // namespace platform
