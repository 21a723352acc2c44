// The back-end client against a real corvalis-server on loopback (SQLite).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Harness.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/BackendSystem.h"
#include "platform/backend/ClientConfig.h"
#include "platform/core/World.h"
#include "platform/http/HttpSystem.h"
#include "platform/http/curl/CurlTransport.h"
#include "support/LogCapture.h"

using namespace std::chrono_literals;
using platform::BackendClient;
using platform::BackendError;

// The harness declares this function and leaves its answer to the test program; false keeps these
// tests off Postgres.
bool corvalis::test::usePostgres() { return false; }

namespace {

// One server, one game-side client, and the frame loop's delivery, driven until a call ends.
class BackendServer : public testing::Test {
protected:
    // Declaration order matters: members are destroyed in reverse, so the backend client goes
    // before the HTTP client it was given, and the server goes last.
    corvalis::test::Server server;
    platform::HttpClient http{std::make_unique<platform::CurlTransport>()};
    // Made in SetUp, because its settings need the base URL of a server that has already started.
    std::unique_ptr<BackendClient> backend;

    void SetUp() override {
        server.start();
        backend = std::make_unique<BackendClient>(http, BackendClient::Settings{server.baseUrl, server.title});
    }

    // Runs a call to its end: its result, or the error it failed with.
    template <class Result, class Send>
    std::pair<std::optional<Result>, std::optional<BackendError>> run(Send send) {
        // If the 30 seconds run out, both stay empty. A caller that needs a success must therefore
        // check the result and not just the absence of an error.
        std::optional<Result> result;
        std::optional<BackendError> error;
        // The callbacks write to locals of this function, so the handle stays in scope for the
        // whole wait and nothing may be delivered after the return.
        platform::HttpCall call =
            send([&](const Result& r) { result = r; }, [&](const BackendError& e) { error = e; });
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // Callbacks run out of deliver(), so without it the loop would spin until the deadline.
        // The short sleep leaves the processor to the server and the transport.
        while (!result && !error && std::chrono::steady_clock::now() < deadline) {
            http.deliver();
            std::this_thread::sleep_for(2ms);
        }
        return {result, error};
    }

    // -1 means there was no error, which covers a call that succeeded and one that timed out;
    // either way the comparison with an expected code fails.
    int failureCode(const std::optional<BackendError>& error) const { return error ? error->code : -1; }

    // Passes the username twice, so the display name equals it and tests can look for it on the
    // board. Success leaves the client logged in as the new player.
    std::optional<BackendError> registerPlayer(const std::string& email, const std::string& username) {
        return run<platform::RegisterResult>([&](auto done, auto failed) {
                   return backend->registerPlayer({email, "secret1", username, username}, done, failed);
               }).second;
    }
    // Gives back the error alone: empty means no failure was reported. What the new session can do
    // is left to the calls that follow.
    std::optional<BackendError> login(const std::string& email, const std::string& password) {
        return run<platform::LoginResult>(
                   [&](auto done, auto failed) { return backend->loginWithEmail(email, password, done, failed); })
            .second;
    }
};

} // namespace

// The steps share one account and one client, so their order counts: registering opens the
// session, the refused calls come next, and the log-out has to be last.
TEST_F(BackendServer, AnAccountsWholeLife) {
    // Captures from before the first call, so the search at the end covers the whole life of the
    // account.
    corvalis_test::LogCapture log;
    auto [registered, registerError] = run<platform::RegisterResult>([&](auto done, auto failed) {
        return backend->registerPlayer({"ann@example.com", "secret1", "ann", "ann"}, done, failed);
    });
    ASSERT_TRUE(registered) << registerError->text();
    EXPECT_EQ(registered->displayName, "ann");
    // Registering is also a log-in: the client already holds the new player's id without a
    // separate call.
    EXPECT_EQ(backend->playerId(), registered->playerId);

    // The username is new here and the email is new in the next call, so each refusal can have
    // just one cause. "ANN" against the stored "ann" shows that usernames are compared without
    // regard to case.
    EXPECT_EQ(failureCode(registerPlayer("ann@example.com", "other")), BackendError::kEmailAddressNotAvailable);
    EXPECT_EQ(failureCode(registerPlayer("bob@example.com", "ANN")), BackendError::kUsernameNotAvailable);
    // A wrong password and an unknown address come back as different codes.
    EXPECT_EQ(failureCode(login("ann@example.com", "wrong-password")), BackendError::kInvalidEmailOrPassword);
    EXPECT_EQ(failureCode(login("nobody@example.com", "secret1")), BackendError::kAccountNotFound);

    ASSERT_FALSE(login("ann@example.com", "secret1"));
    auto [info, infoError] = run<platform::AccountInfo>([&](auto d, auto f) { return backend->accountInfo(d, f); });
    ASSERT_TRUE(info);
    EXPECT_EQ(info->email, "ann@example.com");
    EXPECT_EQ(info->username, "ann");

    auto [renamed, renameError] =
        run<platform::DisplayNameResult>([&](auto d, auto f) { return backend->updateDisplayName("Ann Lee", d, f); });
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->displayName, "Ann Lee");

    auto [refreshed, refreshError] =
        run<platform::SessionResult>([&](auto d, auto f) { return backend->refreshSession(d, f); });
    ASSERT_TRUE(refreshed);
    EXPECT_GT(refreshed->expiresAtMs, 0);

    auto [mailed, mailError] =
        run<platform::DoneResult>([&](auto d, auto f) { return backend->sendRecoveryEmail("ann@example.com", d, f); });
    EXPECT_TRUE(mailed);
    // The server under test leaves its mail in an outbox folder, so a file there shows that the
    // message was really produced.
    EXPECT_FALSE(std::filesystem::is_empty(server.dir() / "outbox"));
    auto [notMailed, badAddress] =
        run<platform::DoneResult>([&](auto d, auto f) { return backend->sendRecoveryEmail("not an address", d, f); });
    EXPECT_EQ(failureCode(badAddress), BackendError::kInvalidEmailAddress);

    auto [loggedOut, logoutError] = run<platform::DoneResult>([&](auto d, auto f) { return backend->logout(d, f); });
    EXPECT_TRUE(loggedOut);
    // The same call worked before the log-out, so what makes it fail now is the missing session.
    auto [gone, notAuthenticated] = run<platform::AccountInfo>([&](auto d, auto f) { return backend->accountInfo(d, f); });
    EXPECT_EQ(failureCode(notAuthenticated), BackendError::kGeneric);

    // Nothing of the session reaches the log: the server's own lines name no ticket either.
    for (const auto& line : log.lines()) {
        // Searches for the field's name and not for a ticket value, so a logged answer body would
        // be caught whatever ticket it carried.
        EXPECT_EQ(line.find("session_ticket"), std::string::npos) << line;
        EXPECT_EQ(line.find("secret1"), std::string::npos) << line;
    }
}

// Each registration replaces the client's session, so a score is stored for the player just made
// and dee, the last one, is the player asking below. Sorted by value the board reads bob 1200, cy
// 900, ann 300, dee 50.
TEST_F(BackendServer, TheBoardTopRankAndAround) {
    const char* names[] = {"ann", "bob", "cy", "dee"};
    const int scores[] = {300, 1200, 900, 50};
    for (int i = 0; i < 4; ++i) {
        const std::string name = names[i] + std::string("-player");
        ASSERT_FALSE(registerPlayer(name + "@example.com", name));
        auto [stored, error] = run<platform::StatisticsResult>([&](auto d, auto f) {
            return backend->updateStatistics({{"ChallengeScore", scores[i]}}, d, f);
        });
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->statistics, (std::vector<platform::Statistic>{{"ChallengeScore", scores[i]}}));
    }
    // Asks for up to 20 entries from position 0; four players have a score, so four come back.
    auto [top, topError] = run<platform::LeaderboardResult>(
        [&](auto d, auto f) { return backend->leaderboard("ChallengeScore", 0, 20, d, f); });
    ASSERT_TRUE(top);
    ASSERT_EQ(top->entries.size(), 4u);
    EXPECT_EQ(top->entries[0].displayName, "bob-player");
    EXPECT_EQ(top->entries[0].value, 1200);
    EXPECT_EQ(top->entries[3].value, 50);
    EXPECT_EQ(top->entries[3].playerId, backend->playerId());

    auto [rank, rankError] =
        run<platform::RankResult>([&](auto d, auto f) { return backend->leaderboardRank("ChallengeScore", d, f); });
    ASSERT_TRUE(rank);
    // Positions count from zero: three players stand above dee's 50, which gives 3.
    EXPECT_EQ(rank->position, 3);
    EXPECT_EQ(rank->value, 50);
    // A statistic the player has no value for is a successful answer without a position, not an
    // error.
    auto [unranked, unrankedError] =
        run<platform::RankResult>([&](auto d, auto f) { return backend->leaderboardRank("Other", d, f); });
    ASSERT_TRUE(unranked);
    EXPECT_EQ(unranked->position, std::nullopt);

    // Nobody stands below dee, so the window of two has to reach upwards and dee is its second
    // entry, at position 3.
    auto [around, aroundError] = run<platform::LeaderboardResult>(
        [&](auto d, auto f) { return backend->leaderboardAround("ChallengeScore", 2, d, f); });
    ASSERT_TRUE(around);
    ASSERT_EQ(around->entries.size(), 2u);
    EXPECT_EQ(around->entries[1].position, 3);
}

TEST_F(BackendServer, AStoppedServerIsANetworkFailureAtOnce) {
    server.stop();
    // The limit of 10 s lies well under the 30 s that run() waits, so a refused connection is told
    // apart from a call that merely ran out of time.
    const auto began = std::chrono::steady_clock::now();
    auto error = login("ann@example.com", "secret1");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, BackendError::kNoAnswer);
    EXPECT_EQ(error->name, "ConnectionFailed") << error->text();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);
}

// The world's session over the server's own clock: hours of play pass in one frame each, the
// server's time is moved on alongside.
TEST(BackendSessionRefresh, TheWorldsSessionOutlivesADayAndEndsWhenTheServerLetsItExpire) {
    corvalis::test::Server server;
    server.start();
    // The account is made on the server's side, so the world's client starts without a session.
    server.registerPlayer("day@example.com", "secret1", "allday");
    platform::World world;
    platform::ClientConfig config;
    config.serverUrl = server.baseUrl;
    config.titleId = server.title;
    world.system<platform::ClientConfigSystem>().apply(config);
    auto& backend = world.system<platform::BackendSystem>();
    auto& http = world.system<platform::HttpSystem>().client();
    // Steps of a millisecond keep the world's clock nearly still: with 2 ms of sleep a pass, 30 s
    // of waiting adds at most about 15 s of play, far from a refresh interval. The condition is
    // read once more at the end, so one met on the last pass still counts.
    const auto waitUntil = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            world.step(0.001);
            std::this_thread::sleep_for(2ms);
        }
        return done();
    };
    bool loggedIn = false;
    // The failure callback is empty; a refused log-in shows as loggedIn staying false until the
    // wait ends.
    backend.client().loginWithEmail("day@example.com", "secret1", [&](const auto&) { loggedIn = true; }, {}).detach();
    ASSERT_TRUE(waitUntil([&] { return loggedIn; }));

    // Each refresh moves the session's expiry in the server's store.
    const auto expiry = [&] { return server.queryOne("SELECT max(expires_at) FROM sessions"); };
    for (int hour = 1; hour <= 30; ++hour) {
        const std::string before = expiry();
        // The server's clock moves first, so the refresh sent by the next step is granted at the
        // later time and the stored expiry has to change. The cast makes the product in
        // milliseconds 64 bits wide.
        server.advanceClock(static_cast<std::int64_t>(platform::BackendSystem::kRefreshSeconds) * 1000);
        world.step(platform::BackendSystem::kRefreshSeconds);
        // The store changes before the client has its answer. Waiting for the pending count to
        // reach zero as well makes sure this refresh is finished before the next hour is played.
        ASSERT_TRUE(waitUntil([&] { return expiry() != before && http.pendingCount() == 0; })) << "hour " << hour;
    }
    // 30 hours are more than the 25 that end an unrefreshed session below, so it is the refreshes
    // that kept this one alive.
    bool answered = false;
    backend.client().accountInfo([&](const auto&) { answered = true; }, {}).detach();
    EXPECT_TRUE(waitUntil([&] { return answered; })) << "a session refreshed every hour lives on after 30 h";

    server.advanceClock(25LL * 3600 * 1000); // the game was suspended for a day
    // The step makes a refresh due, and it is the server's refusal of it that makes the client
    // drop the session.
    world.step(platform::BackendSystem::kRefreshSeconds);
    EXPECT_TRUE(waitUntil([&] { return !backend.client().hasSession(); })) << "the server said it expired";
}
