/*
 * Drives the HTTP client with a fake transport whose answers the test gives by hand, so order and
 * timing are exact. A send hands the request to the transport and returns a handle; an answer is
 * held back until deliver runs, and then the callback is called. The handle owns the callback's
 * right to run: dropping or cancelling it, or destroying the client, ends that right, while
 * detaching it lets the request run on alone. The fake numbers requests from 1 in the order sent.
 * The last test puts the client inside a world, where stepping a frame does the delivering.
 */
#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "platform/http/HttpSystem.h"
#include "support/FakeHttpTransport.h"

using corvalis_test::FakeHttpTransport;
using platform::HttpCall;
using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

struct ClientWithFake {
    FakeHttpTransport* fake = nullptr;
    std::unique_ptr<HttpClient> client;

    ClientWithFake() {
        auto transport = std::make_unique<FakeHttpTransport>();
        // Taken before ownership moves into the client. The client owns the fake, so this pointer
        // is valid just as long as the client lives.
        fake = transport.get();
        client = std::make_unique<HttpClient>(std::move(transport));
    }
};

} // namespace

TEST(HttpClient, CallbacksRunOnlyInDeliverInTheOrderRequestsFinished) {
    ClientWithFake c;
    std::vector<std::string> got;
    HttpCall first = c.client->send(HttpRequest::get("https://a/1"), [&](const HttpResponse& r) { got.push_back("1:" + r.body); });
    HttpCall second = c.client->send(HttpRequest::get("https://a/2"), [&](const HttpResponse& r) { got.push_back("2:" + r.body); });
    // Answered in reverse, so the expected list proves that the order of finishing decides, not
    // the order of sending. The status 500 below is delivered like any other answer.
    c.fake->answer(2, 200, "two");
    c.fake->answer(1, 500, "one");
    EXPECT_TRUE(got.empty()) << "nothing runs before the frame delivers";
    c.client->deliver();
    EXPECT_EQ(got, (std::vector<std::string>{"2:two", "1:one"}));
    EXPECT_FALSE(first.pending());
    EXPECT_EQ(c.client->pendingCount(), 0u);
}

TEST(HttpClient, NoCallbackAfterItsHolderOrTheClientIsGone) {
    ClientWithFake c;
    int calls = 0;
    {
        // The handle dies at the closing brace, which cancels request 1 in the transport. The late
        // answer below must then find no callback.
        HttpCall dropped = c.client->send(HttpRequest::get("https://a/"), [&](const HttpResponse&) { ++calls; });
    }
    EXPECT_EQ(c.fake->cancelled, std::vector<platform::HttpTransport::Id>{1});
    c.fake->answer(1, 200, "late");
    c.client->deliver();
    EXPECT_EQ(calls, 0);

    // A callback that cancels a request finished in the same frame stops its callback too.
    HttpCall later;
    // The callback refers to a handle that is still empty and is filled on the next line, before
    // anything is delivered.
    HttpCall canceller = c.client->send(HttpRequest::get("https://a/"), [&](const HttpResponse&) { later.cancel(); });
    later = c.client->send(HttpRequest::get("https://a/"), [&](const HttpResponse&) { ++calls; });
    // These are requests 2 and 3. The canceller has to finish first, so that its callback runs
    // while the other answer is already waiting in the same delivery.
    c.fake->answer(2, 200, "");
    c.fake->answer(3, 200, "");
    c.client->deliver();
    EXPECT_EQ(calls, 0);

    HttpCall outliving = c.client->send(HttpRequest::get("https://a/"), [&](const HttpResponse&) { ++calls; });
    c.client.reset();
    EXPECT_FALSE(outliving.pending());
    outliving.cancel(); // the client is gone: nothing to reach
}

TEST(HttpClient, ADetachedRequestStillDelivers) {
    ClientWithFake c;
    int calls = 0;
    // Without detach, the temporary handle would be destroyed at the end of this statement and
    // cancel the request.
    c.client->send(HttpRequest::get("https://a/"), [&](const HttpResponse&) { ++calls; }).detach();
    c.fake->answer(1, 200, "");
    c.client->deliver();
    EXPECT_EQ(calls, 1);
}

TEST(HttpRequest, FormAndJsonBodies) {
    const auto form = HttpRequest::postForm("https://a/login/", {{"appid", "a+b/c="}, {"email", "ann@例.com"}, {"", "x y&z"}});
    EXPECT_EQ(form.method, HttpRequest::Method::Post);
    // Field order is kept, and an empty name still yields its "=". A space becomes %20 and not a
    // plus sign, and a character outside ASCII is escaped byte by byte in UTF-8, here as three
    // escapes.
    EXPECT_EQ(form.body, "appid=a%2Bb%2Fc%3D&email=ann%40%E4%BE%8B.com&=x%20y%26z");
    EXPECT_EQ(form.headers, std::vector<std::string>{"Content-Type: application/x-www-form-urlencoded"});
    EXPECT_EQ(form.timeout, std::chrono::seconds(10));
    const auto json = HttpRequest::postJson("https://a/v1/login", R"({"email":"a"})");
    EXPECT_EQ(json.body, R"({"email":"a"})");
    EXPECT_EQ(json.headers, std::vector<std::string>{"Content-Type: application/json"});
    EXPECT_EQ(HttpRequest::get("https://a/").method, HttpRequest::Method::Get);
}

TEST(HttpSystem, TheWorldsFrameDeliversAnswersAndDroppingTheWorldCancels) {
    auto world = std::make_unique<platform::World>();
    auto transport = std::make_unique<FakeHttpTransport>();
    // Taken before the move below, after which the system owns the fake.
    FakeHttpTransport& fake = *transport;
    auto& http = world->system<platform::HttpSystem>();
    http.useTransport(std::move(transport));
    int frameOfAnswer = 0;
    int frame = 0;
    http.client().send(HttpRequest::get("https://a/"), [&](const HttpResponse&) { frameOfAnswer = frame; }).detach();
    // A frame with no answer yet. The counter is then raised by hand, so a callback run in the
    // next step records 1, while 0 means that it has not run.
    world->step(1.0 / 60);
    ++frame;
    fake.answer(1, 200, "");
    EXPECT_EQ(frameOfAnswer, 0);
    world->step(1.0 / 60);
    EXPECT_EQ(frameOfAnswer, 1);

    int calls = 0;
    HttpCall outliving = http.client().send(HttpRequest::get("https://a/"), [&](const HttpResponse&) { ++calls; });
    // Takes the HTTP system and its client down with it. The handle outlives all of them and must
    // neither stay pending nor call back.
    world.reset();
    EXPECT_FALSE(outliving.pending());
    EXPECT_EQ(calls, 0);
}
