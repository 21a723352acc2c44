#include <gtest/gtest.h>

#include <vector>

#include "LogCapture.h"
#include "platform/window/FramePacer.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Duration = FramePacer::Duration;

// Time moves only when the frame works, the pacer sleeps (waking a little late, as the
// kernel does) or spins.
class ScriptedTimer final : public PacingTimer {
public:
    TimePoint now() override { return now_; }
    void sleepUntil(TimePoint when) override {
        sleeps.push_back(when - kStart);
        now_ = std::max(now_, when) + kOversleep;
    }
    void yield() override {
        ++yields;
        now_ += 10us;
    }
    void work(Duration duration) { now_ += duration; }
    Duration elapsed() const { return now_ - kStart; }

    static constexpr Duration kOversleep = 50us;
    const TimePoint kStart{};
    std::vector<Duration> sleeps;  // where each sleep was asked to end, from the start
    int yields = 0;

private:
    TimePoint now_{};
};

constexpr Duration periodOf(int framesPerSecond) { return Duration(1s) / framesPerSecond; }

// Runs FRAMES frames that each take WORK before their end.
void runFrames(FramePacer& pacer, ScriptedTimer& timer, int frames, Duration work, bool presented = true) {
    for (int i = 0; i < frames; ++i) {
        timer.work(work);
        pacer.endFrame(presented);
    }
}

TEST(FramePacerTest, WithoutVsyncEachFrameSleepsToTheTargetWithNoDrift) {
    ScriptedTimer timer;
    FramePacer pacer(timer, false, 60, 120);
    runFrames(pacer, timer, 5, 2ms);
    // The first frame sets the beat; every later one is due a whole period after the one before,
    // however late the sleeps woke. Each sleep ends a spin's length early and the spin is short.
    ASSERT_EQ(timer.sleeps.size(), 4u);
    for (std::size_t i = 0; i < timer.sleeps.size(); ++i) {
        EXPECT_EQ(timer.sleeps[i], 2ms + periodOf(120) * static_cast<int>(i + 1) - FramePacer::kSpin) << i;
    }
    EXPECT_GE(timer.elapsed(), 2ms + periodOf(120) * 4);
    EXPECT_LE(timer.yields, 4 * 16);

    // A new target counts from the frame before.
    pacer.setTargetRate(30);
    const Duration released = 2ms + periodOf(120) * 4;
    runFrames(pacer, timer, 1, 2ms);
    EXPECT_EQ(timer.sleeps.back(), released + periodOf(30) - FramePacer::kSpin);
}

TEST(FramePacerTest, ALittleLateFrameIsMadeUpAVeryLateOneIsNot) {
    ScriptedTimer timer;
    FramePacer pacer(timer, false, 60, 120);
    runFrames(pacer, timer, 1, 1ms);  // due at 1 ms
    runFrames(pacer, timer, 1, 9ms);  // 0.67 ms past its due time: no sleep...
    EXPECT_TRUE(timer.sleeps.empty());
    runFrames(pacer, timer, 1, 1ms);  // ...and the next one keeps the beat
    ASSERT_EQ(timer.sleeps.size(), 1u);
    EXPECT_EQ(timer.sleeps[0], 1ms + periodOf(120) * 2 - FramePacer::kSpin);

    runFrames(pacer, timer, 1, 30ms);  // more than a period late
    EXPECT_EQ(timer.sleeps.size(), 1u);
    const Duration lateFrameEnd = timer.elapsed();
    runFrames(pacer, timer, 1, 1ms);
    ASSERT_EQ(timer.sleeps.size(), 2u);
    EXPECT_EQ(timer.sleeps[1], lateFrameEnd + periodOf(120) - FramePacer::kSpin);
}

TEST(FramePacerTest, AVsyncThatWaitsSetsThePaceUnlessTheTargetIsLower) {
    corvalis_test::LogCapture log;
    ScriptedTimer timer;
    FramePacer pacer(timer, true, 60, 120);
    runFrames(pacer, timer, 20, periodOf(60));  // each swap waits for the refresh
    // After a stall the swap chain takes a few frames at once before it waits again.
    runFrames(pacer, timer, 1, 500ms);
    runFrames(pacer, timer, 3, 1ms);
    runFrames(pacer, timer, 20, periodOf(60));
    EXPECT_TRUE(timer.sleeps.empty());
    EXPECT_TRUE(pacer.pacedByDisplay());
    EXPECT_TRUE(log.lines().empty());

    pacer.setTargetRate(30);
    runFrames(pacer, timer, 3, periodOf(60));
    EXPECT_EQ(timer.sleeps.size(), 3u);
    EXPECT_TRUE(pacer.pacedByDisplay());
}

TEST(FramePacerTest, AVsyncThatDoesNotWaitIsDroppedForSleeping) {
    corvalis_test::LogCapture log;
    ScriptedTimer timer;
    FramePacer pacer(timer, true, 60, 120);
    // The first frame has nothing to be compared with; the next ones are each a fast swap.
    runFrames(pacer, timer, FramePacer::kFastFramesToGiveUp, 1ms);
    EXPECT_TRUE(pacer.pacedByDisplay());
    EXPECT_TRUE(timer.sleeps.empty());
    runFrames(pacer, timer, 1, 1ms);
    EXPECT_FALSE(pacer.pacedByDisplay());
    EXPECT_TRUE(log.contains("the swap does not wait for the display"));
    EXPECT_EQ(timer.sleeps.size(), 1u);  // from this frame on
    runFrames(pacer, timer, 3, 1ms);
    EXPECT_EQ(timer.sleeps.size(), 4u);
}

TEST(FramePacerTest, FramesThatMissTheDisplaySleepAndSayNothingAboutVsync) {
    ScriptedTimer timer;
    FramePacer pacer(timer, true, 60, 120);
    runFrames(pacer, timer, 30, 1ms, false);  // minimised: no swap waits
    EXPECT_EQ(timer.sleeps.size(), 29u);
    EXPECT_TRUE(pacer.pacedByDisplay());
    runFrames(pacer, timer, 5, periodOf(60));  // shown again
    EXPECT_EQ(timer.sleeps.size(), 29u);
}

} // namespace
} // namespace platform
