// The world's session refreshes itself on the frame clock; the server's answers come from a
// fake transport, so hours of play pass in a few steps.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/backend/BackendSystem.h"
#include "platform/core/World.h"
#include "platform/http/HttpSystem.h"
#include "support/FakeHttpTransport.h"
#include "support/LogCapture.h"

using corvalis_test::FakeHttpTransport;
using platform::BackendSystem;

namespace {

// The log-in answer below hands out this ticket; tests then look for it in the Authorization
// header and make sure that it stays out of the log.
constexpr const char* kTicket = "tvIhIfSg0xGDhod2Ypcs_c8JwZK9yolzwu1_wuG_NzU";
constexpr const char* kRefreshUrl = "https://server/v1/session/refresh";

// A world whose client is already logged in, with the transport faked. Both pointers refer to
// things the world owns, so they are valid as long as this object lives.
struct LoggedIn {
    platform::World world;
    FakeHttpTransport* fake = nullptr;
    BackendSystem* backend = nullptr;

    LoggedIn() {
        auto transport = std::make_unique<FakeHttpTransport>();
        // Taken before the move, which leaves the unique_ptr empty. The fake has to be in place
        // before the log-in, the first request made here.
        fake = transport.get();
        world.system<platform::HttpSystem>().useTransport(std::move(transport));
        backend = &world.system<BackendSystem>();
        backend->configure({"https://server", ""});
        backend->client().loginWithEmail("ann@example.com", "secret1", {}, {}).detach();
        // The log-in is the latest request, so lastId() is its id. The answer reaches the client
        // with the step that follows, and until then there is no session.
        fake->answer(fake->lastId(), 200,
                     std::string(R"({"player_id":"3F2A","session_ticket":")") + kTicket + R"(","expires_at_ms":1})");
        world.step(1.0 / 60);
    }
    // Plays SECONDS in frames of a minute.
    void play(double seconds) {
        // The last frame takes the remainder: 150 seconds are played as 60, 60 and 30.
        for (double left = seconds; left > 0; left -= 60) {
            world.step(std::min(left, 60.0));
        }
    }
    // Counts over the whole game, as started also keeps requests that have been answered; a
    // comparison adds 1 or 0.
    int refreshesSent() const {
        int count = 0;
        for (const auto& [id, request] : fake->started) {
            count += request.url == kRefreshUrl;
        }
        return count;
    }
    bool hasSession() { return backend->client().hasSession(); }
};

} // namespace

TEST(SessionRefresh, ALiveSessionIsRefreshedEveryHourForADayOfPlay) {
    LoggedIn game;
    // Stops two minutes short of the interval. The first pass of the loop then ends two minutes
    // short of the second interval, with exactly one refresh come due.
    game.play(BackendSystem::kRefreshSeconds - 120);
    EXPECT_EQ(game.refreshesSent(), 0) << "not before its time";
    for (int hour = 1; hour <= 30; ++hour) {
        game.play(BackendSystem::kRefreshSeconds);
        // Has to hold before going on, since the lines below take the latest request to be the
        // refresh.
        ASSERT_EQ(game.refreshesSent(), hour);
        const auto& sent = game.fake->started.at(game.fake->lastId());
        EXPECT_NE(std::find(sent.headers.begin(), sent.headers.end(), std::string("Authorization: Bearer ") + kTicket),
                  sent.headers.end());
        // The answer carries a new expiry and no ticket, so the next pass expects the old ticket
        // in the header again.
        game.fake->answer(game.fake->lastId(), 200, R"({"expires_at_ms":2})");
        game.world.step(1.0 / 60);
    }
    EXPECT_TRUE(game.hasSession());
}

TEST(SessionRefresh, OneRefreshAtATimeAndAFailureIsTriedAgainSoon) {
    // Made before the game, so the check for the ticket at the end covers the log-in too.
    corvalis_test::LogCapture log;
    LoggedIn game;
    // Leaves the request unanswered for ten more frames of a minute.
    game.play(BackendSystem::kRefreshSeconds + 600);
    EXPECT_EQ(game.refreshesSent(), 1) << "no second request while one is out";

    // A failure of the connection, without an HTTP status: the server has not judged the ticket,
    // so the session has to stay.
    platform::HttpResponse offline;
    offline.failure = platform::HttpFailure::Connection;
    offline.error = "Could not connect";
    game.fake->finish(game.fake->lastId(), offline);
    game.world.step(1.0 / 60);
    EXPECT_TRUE(game.hasSession()) << "no answer says nothing about the session";
    EXPECT_TRUE(log.contains("backend: the session refresh failed (error 0 ConnectionFailed"));
    // The extra minute allows for the length of a frame, since a due time is noticed when a step
    // is played.
    game.play(BackendSystem::kRetrySeconds + 60);
    EXPECT_EQ(game.refreshesSent(), 2);
    EXPECT_FALSE(log.contains(kTicket));
}

TEST(SessionRefresh, AnExpiredOrEndedSessionIsDropped) {
    // Both cases share status 401 and code 1000 and differ in the name alone, which the log line
    // has to repeat.
    for (const char* name : {"SessionExpired", "NotAuthenticated"}) {
        SCOPED_TRACE(name);
        corvalis_test::LogCapture log;
        LoggedIn game;
        game.play(BackendSystem::kRefreshSeconds + 60);
        ASSERT_EQ(game.refreshesSent(), 1);
        game.fake->answer(game.fake->lastId(), 401,
                          std::string(R"({"error":{"code":1000,"name":")") + name + R"(","message":"log in again"}})");
        game.world.step(1.0 / 60);
        EXPECT_FALSE(game.hasSession());
        EXPECT_TRUE(log.contains(std::string("backend: the session has ended (") + name + "); log in again"));
        game.play(3 * BackendSystem::kRefreshSeconds);
        EXPECT_EQ(game.refreshesSent(), 1) << "no session, nothing to refresh";
    }
}

TEST(SessionRefresh, ALogOutCancelsTheRefreshAndANewLogInStartsTheHourAfresh) {
    LoggedIn game;
    game.play(BackendSystem::kRefreshSeconds + 60);
    ASSERT_EQ(game.refreshesSent(), 1);
    // Kept now, because the log-out sends a request of its own and lastId() moves on to it.
    const auto refreshId = game.fake->lastId();
    game.backend->client().logout({}, {}).detach();
    game.world.step(1.0 / 60);
    EXPECT_NE(std::find(game.fake->cancelled.begin(), game.fake->cancelled.end(), refreshId), game.fake->cancelled.end());

    game.backend->client().loginWithEmail("ann@example.com", "secret1", {}, {}).detach();
    game.fake->answer(game.fake->lastId(), 200, R"({"player_id":"3F2A","session_ticket":"another","expires_at_ms":1})");
    game.world.step(1.0 / 60);
    game.play(BackendSystem::kRefreshSeconds - 120);
    EXPECT_EQ(game.refreshesSent(), 1);
    // 120 seconds were left to the new session's interval, so 180 more go one minute past it.
    game.play(180);
    EXPECT_EQ(game.refreshesSent(), 2);
}

TEST(SessionRefresh, AnExpiryAnswerForAnOlderTicketLeavesTheNewSession) {
    LoggedIn game;
    // The handle stays in scope so that the call is still alive when its late answer comes. It was
    // sent with the first ticket, before the second log-in.
    auto info = game.backend->client().accountInfo({}, {});
    const auto oldCall = game.fake->lastId();
    game.backend->client().loginWithEmail("ann@example.com", "secret1", {}, {}).detach();
    // The newer log-in is answered first, then the old call is told its session expired, both
    // before the step. That refusal concerns the ticket the old call was sent with, so it must not
    // end the session that replaced it.
    game.fake->answer(game.fake->lastId(), 200, R"({"player_id":"3F2A","session_ticket":"newer","expires_at_ms":1})");
    game.fake->answer(oldCall, 401, R"({"error":{"code":1000,"name":"SessionExpired","message":"log in again"}})");
    game.world.step(1.0 / 60);
    EXPECT_TRUE(game.hasSession());
}
