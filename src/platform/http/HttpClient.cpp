/*
 * Hands requests to a transport under rising ids and keeps their callbacks in a table that the
 * calls reach only through weak pointers. A finished answer runs its callback only if the table
 * still holds its id, so erasing the entry is what cancels a request.
 */
#include "platform/http/HttpClient.h"

namespace platform {

HttpCall::HttpCall(HttpCall&& other) noexcept
    : pending_(std::move(other.pending_)), id_(std::exchange(other.id_, 0)) {}

HttpCall& HttpCall::operator=(HttpCall&& other) noexcept {
    if (this != &other) {
        cancel();
        pending_ = std::move(other.pending_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

bool HttpCall::pending() const {
    const auto pending = pending_.lock();
    return pending && pending->callbacks.contains(id_);
}

void HttpCall::cancel() {
    // An entry already delivered or cancelled is gone, so the transport is not told again.
    if (const auto pending = pending_.lock(); pending && pending->callbacks.erase(id_) > 0) {
        pending->transport->cancel(id_);
    }
    pending_.reset();
}

// The entry stays in the table, but pending() on this call now answers false.
void HttpCall::detach() { pending_.reset(); }

HttpClient::HttpClient(std::unique_ptr<HttpTransport> transport)
    : transport_(std::move(transport)), pending_(std::make_shared<HttpCall::Pending>()) {
    pending_->transport = transport_.get();
}

HttpClient::~HttpClient() {
    pending_->callbacks.clear();
    transport_.reset(); // its work stops before the callbacks' owners may go
}

HttpCall HttpClient::send(HttpRequest request, Callback callback) {
    const HttpTransport::Id id = nextId_++;
    pending_->callbacks.emplace(id, std::move(callback));
    transport_->start(id, std::move(request));
    return HttpCall(pending_, id);
}

void HttpClient::deliver() {
    for (auto& [id, response] : transport_->takeFinished()) {
        // Looked up one at a time: an earlier callback may have cancelled this one.
        const auto found = pending_->callbacks.find(id);
        if (found == pending_->callbacks.end()) {
            continue;
        }
        // Moved out and erased before it runs, since the callback may send and so rehash the
        // table.
        Callback callback = std::move(found->second);
        pending_->callbacks.erase(found);
        callback(response);
    }
}

std::size_t HttpClient::pendingCount() const { return pending_->callbacks.size(); }

} // namespace platform
