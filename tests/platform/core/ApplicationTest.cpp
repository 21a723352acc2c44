#include <gtest/gtest.h>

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
    EXPECT_TRUE(log.lines().empty());

    application.requestFrameRate(0);
    EXPECT_EQ(application.requestedFrameRate(), Application::kMinFrameRate);
    application.requestFrameRate(100000);
    EXPECT_EQ(application.requestedFrameRate(), Application::kMaxFrameRate);
    EXPECT_TRUE(log.contains("frame rate 100000 is outside 10..1000, using 1000"));
}

} // namespace
