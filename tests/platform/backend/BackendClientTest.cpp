/*
 * A backend client is run against a fake HTTP transport that records requests and lets the test
 * supply each answer. A call puts a request in the fake, the test answers it by id, and the
 * callbacks have run once the HTTP client delivers or the world steps. The session is the shared
 * state: a successful log-in sets it, later requests carry its ticket, and logging out or changing
 * the server clears it. Failures reach the caller as one error type, whether the server or the
 * connection caused them.
 */
#include "platform/backend/BackendClient.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/backend/BackendSystem.h"
#include "platform/core/World.h"
#include "platform/http/HttpSystem.h"
#include "support/FakeHttpTransport.h"
#include "support/LogCapture.h"

using corvalis_test::FakeHttpTransport;
using platform::BackendClient;
using platform::BackendError;
using platform::HttpClient;
using platform::HttpFailure;
using platform::HttpResponse;

namespace {

// Shared by the fake answers, the expected header and the log search, so all three look for the
// same text.
constexpr const char* kTicket = "tvIhIfSg0xGDhod2Ypcs_c8JwZK9yolzwu1_wuG_NzU";

// The HTTP client owns the transport, and the raw pointer only observes it. The backend uses the
// HTTP client by reference, so it is declared last and therefore destroyed first.
struct Fixture {
    FakeHttpTransport* fake = nullptr;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<BackendClient> backend;

    Fixture() {
        auto transport = std::make_unique<FakeHttpTransport>();
        fake = transport.get();
        http = std::make_unique<HttpClient>(std::move(transport));
        backend = std::make_unique<BackendClient>(*http, BackendClient::Settings{"https://server", "C0FFEE"});
    }
    // Looks at the newest request; at() throws when nothing has been sent, so a missing request
    // fails the test.
    const platform::HttpRequest& last() const { return fake->started.at(fake->lastId()); }
    bool lastSends(const std::string& header) const {
        const auto& headers = last().headers;
        return std::find(headers.begin(), headers.end(), header) != headers.end();
    }
};

} // namespace

TEST(BackendClient, TheTicketOfALogInIsSentAndNeverLogged) {
    corvalis_test::LogCapture log;
    Fixture f;
    std::string player;
    // The returned handle is held in a variable while its answer is outstanding.
    auto login = f.backend->loginWithEmail("ann@example.com", "secret1",
                                           [&](const platform::LoginResult& r) { player = r.playerId; }, {});
    EXPECT_EQ(f.last().url, "https://server/v1/login");
    EXPECT_EQ(nlohmann::json::parse(f.last().body),
              (nlohmann::json{{"email", "ann@example.com"}, {"password", "secret1"}, {"title_id", "C0FFEE"}}));
    // A log-in has no session yet, so it must go out without the header.
    EXPECT_FALSE(f.lastSends(std::string("Authorization: Bearer ") + kTicket));
    f.fake->answer(f.fake->lastId(), 200,
                   std::string(R"({"player_id":"3F2A","session_ticket":")") + kTicket + R"(","expires_at_ms":1})");
    // The answer is handed to the callbacks here, so the player id and the session are checked
    // only afterwards.
    f.http->deliver();
    EXPECT_EQ(player, "3F2A");
    EXPECT_TRUE(f.backend->hasSession());

    std::string error;
    // The error text is built as the code, the name and then the message from the server's JSON.
    auto info = f.backend->accountInfo({}, [&](const BackendError& e) { error = e.text(); });
    EXPECT_TRUE(f.lastSends(std::string("Authorization: Bearer ") + kTicket));
    f.fake->answer(f.fake->lastId(), 401, R"({"error":{"code":1000,"name":"SessionExpired","message":"log in again"}})");
    f.http->deliver();
    EXPECT_EQ(error, "error 1000 SessionExpired: log in again");

    auto logout = f.backend->logout({}, {});
    // The session ends as soon as logout is called: no answer to it has been given at this point.
    EXPECT_FALSE(f.backend->hasSession());
    auto after = f.backend->accountInfo({}, {});
    EXPECT_FALSE(f.lastSends(std::string("Authorization: Bearer ") + kTicket)) << "a ticket given up is not sent";
    EXPECT_FALSE(log.contains(kTicket));
}

TEST(BackendClient, FailuresCarryTheServersCodeOrSayNoAnswerCameBack) {
    struct Case {
        const char* what;
        HttpResponse response;
        int code;
        std::string name;
    };
    // The cases fall into two groups. When the server sent a readable error, its code and name are
    // passed on. Otherwise the code is 0 and the name tells what went wrong: the transport failed,
    // or an answer came that could not be read, which includes a status of 200 with the wrong
    // fields or no JSON.
    const Case cases[] = {
        {"a server error", {HttpFailure::None, 404, R"({"error":{"code":1001,"name":"AccountNotFound","message":"x"}})", ""},
         BackendError::kAccountNotFound, "AccountNotFound"},
        {"no connection", {HttpFailure::Connection, 0, "", "Couldn't connect to server"}, 0, "ConnectionFailed"},
        {"a time-out", {HttpFailure::Timeout, 0, "", "Timeout was reached"}, 0, "TimedOut"},
        {"a refused certificate", {HttpFailure::Tls, 0, "", "SSL peer certificate"}, 0, "TlsRefused"},
        {"an error page", {HttpFailure::None, 502, "<html>bad gateway</html>", ""}, 0, "UnreadableAnswer"},
        {"a success of the wrong shape", {HttpFailure::None, 200, R"({"player":"x"})", ""}, 0, "UnreadableAnswer"},
        {"a success that is no JSON", {HttpFailure::None, 200, "ok", ""}, 0, "UnreadableAnswer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case keeps a session or request from an earlier one out of the
        // checks.
        Fixture f;
        std::optional<BackendError> error;
        bool succeeded = false;
        auto call = f.backend->loginWithEmail("a@b.cn", "secret1", [&](const auto&) { succeeded = true; },
                                              [&](const BackendError& e) { error = e; });
        // Finishes the request with a whole response, so that transport failures, which have no
        // HTTP status, can be played as well.
        f.fake->finish(f.fake->lastId(), c.response);
        f.http->deliver();
        EXPECT_FALSE(succeeded);
        // Stops before the optional is dereferenced if no error was reported.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, c.code);
        EXPECT_EQ(error->name, c.name);
        EXPECT_FALSE(f.backend->hasSession());
    }
}

// The display name is optional in an entry: when the server leaves it out the result is nullopt,
// not an empty name, and the other fields are still read.
TEST(BackendClient, BoardEntriesWithAndWithoutADisplayName) {
    Fixture f;
    platform::LeaderboardResult board;
    auto call = f.backend->leaderboard("ChallengeScore", 0, 20, [&](const auto& r) { board = r; }, {});
    EXPECT_EQ(nlohmann::json::parse(f.last().body),
              (nlohmann::json{{"statistic", "ChallengeScore"}, {"start_position", 0}, {"max_results", 20}}));
    f.fake->answer(f.fake->lastId(), 200, R"({"statistic":"ChallengeScore","entries":[
        {"position":0,"player_id":"A","display_name":"Ann","value":1200},{"position":1,"player_id":"B","value":900}]})");
    f.http->deliver();
    ASSERT_EQ(board.entries.size(), 2u);
    EXPECT_EQ(board.entries[0].displayName, "Ann");
    EXPECT_EQ(board.entries[1].displayName, std::nullopt);
    EXPECT_EQ(board.entries[1].value, 900);
    EXPECT_EQ(board.entries[1].position, 1);
}

TEST(BackendSystem, TheWorldsClientSendsThroughTheWorldsHttpAndKeepsItsSession) {
    platform::World world;
    auto transport = std::make_unique<FakeHttpTransport>();
    // Taken before the move below. Moving the unique_ptr hands over ownership but leaves the
    // object where it is, so the reference stays valid.
    FakeHttpTransport& fake = *transport;
    world.system<platform::HttpSystem>().useTransport(std::move(transport));
    auto& backend = world.system<platform::BackendSystem>();
    backend.configure({"https://server", ""});
    // No handle is kept here, so the call is detached to let it finish by itself.
    backend.client().loginWithEmail("ann@example.com", "secret1", {}, {}).detach();
    EXPECT_EQ(fake.started.at(1).url, "https://server/v1/login");
    EXPECT_FALSE(nlohmann::json::parse(fake.started.at(1).body).contains("title_id")) << "the server's default title";
    fake.answer(1, 200, std::string(R"({"player_id":"3F2A","session_ticket":")") + kTicket + R"(","expires_at_ms":1})");
    // Stepping the world delivers the waiting answer, in place of the direct deliver() call of the
    // other tests.
    world.step(1.0 / 60);
    EXPECT_TRUE(backend.client().hasSession());
    backend.configure({"https://other", ""});
    EXPECT_FALSE(backend.client().hasSession()) << "a ticket belongs to its server";
}
