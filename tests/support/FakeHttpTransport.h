#pragma once
// A transport for unit tests: it keeps what is sent and finishes requests when a test says
// so. Linked into tests only, never into the game.

#include <map>
#include <vector>

#include "platform/http/HttpTransport.h"

namespace corvalis_test {

class FakeHttpTransport : public platform::HttpTransport {
public:
    // Everything started, by id, in order (cancelled ones included).
    std::map<Id, platform::HttpRequest> started;
    std::vector<Id> cancelled;

    void start(Id id, platform::HttpRequest request) override { started.emplace(id, std::move(request)); }
    void cancel(Id id) override { cancelled.push_back(id); }
    std::vector<Finished> takeFinished() override { return std::exchange(finished_, {}); }

    void finish(Id id, platform::HttpResponse response) { finished_.emplace_back(id, std::move(response)); }
    void answer(Id id, long status, std::string body) {
        platform::HttpResponse response;
        response.status = status;
        response.body = std::move(body);
        finish(id, std::move(response));
    }
    Id lastId() const { return started.empty() ? 0 : started.rbegin()->first; }

private:
    std::vector<Finished> finished_;
};

} // namespace corvalis_test
