/*
 * Checks the requests a game makes of its surroundings through Application: a frame rate, opening
 * a link and quitting. The tests read back the stored request or look for the log line; links go
 * to a callback that stands in for the system's browser.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "platform/core/Application.h"
#include "platform/core/World.h"

namespace {

using platform::Application;

TEST(ApplicationTest, TheLatestFrameRateRequestHoldsWithinTheSaneRange) {
    corvalis_test::LogCapture log;
    platform::World world;
    auto& application = world.system<Application>();
    EXPECT_EQ(application.requestedFrameRate(), std::nullopt);
    application.requestFrameRate(60);
    EXPECT_EQ(application.requestedFrameRate(), 60);
    // A rate inside the range is accepted without a word; a log line is written when a value is
    // changed.
    EXPECT_TRUE(log.lines().empty());

    // Zero is not taken as withdrawing the request; it is raised to the minimum like other low
    // values.
    application.requestFrameRate(0);
    EXPECT_EQ(application.requestedFrameRate(), Application::kMinFrameRate);
    application.requestFrameRate(100000);
    EXPECT_EQ(application.requestedFrameRate(), Application::kMaxFrameRate);
    EXPECT_TRUE(log.contains("frame rate 100000 is outside 10..1000, using 1000"));
}

TEST(ApplicationTest, OnlyWebLinksReachTheOpenerAndEveryRequestIsLogged) {
    corvalis_test::LogCapture log;
    platform::World world;
    auto& application = world.system<Application>();
    // No opener is set yet: the request is still logged, followed by a line saying that nothing
    // was opened.
    application.openLink("https://example.org/a");
    EXPECT_TRUE(log.contains("application: open link https://example.org/a"));
    EXPECT_TRUE(log.contains("no browser here, the link was not opened"));

    std::vector<std::string> opened;
    application.setLinkOpener([&](const std::string& url) {
        opened.push_back(url);
        // The opener's result says whether the link opened; false for the last URL brings the
        // "could not open" line.
        return url.find("refused") == std::string::npos;
    });
    for (const char* url : {"https://example.org/a", "http://example.org/b", "https://", "file:///etc/passwd",
                            "javascript:alert(1)", "https://example.org/a b", "https://example.org/refused"}) {
        application.openLink(url);
    }
    // Three of the seven get through. The others lack a host, use another scheme or contain a
    // space, and are stopped before the opener.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a", "http://example.org/b",
                                                "https://example.org/refused"}));
    EXPECT_TRUE(log.contains("application: the system could not open https://example.org/refused"));
}

TEST(ApplicationTest, AQuitRequestStays) {
    platform::World world;
    auto& application = world.system<Application>();
    EXPECT_FALSE(application.quitRequested());
    application.requestQuit();
    // A second request changes nothing; it does not toggle the first.
    application.requestQuit();
    EXPECT_TRUE(application.quitRequested());
}

} // namespace
