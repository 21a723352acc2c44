#include <gtest/gtest.h>

#include <memory>

#include "AudioTestSupport.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MusicClock.h"
#include "platform/audio/VirtualAudioDevice.h"
#include "platform/core/World.h"

namespace {

constexpr double kFrame = 1.0 / 120;

// A world whose music plays on a simulated card, stepped by the music clock.
struct MusicRun {
    explicit MusicRun(std::vector<platform::FrameStall> stalls = {}, bool heard = true) {
        world.system<platform::AudioSystem>().engine().replaceDevice([&](platform::Mixer& mixer) {
            auto made = std::make_unique<platform::VirtualAudioDevice>(
                mixer, platform::VirtualDeviceConfig{.record = false, .heard = heard});
            device = made.get();
            return made;
        });
        steady = std::make_unique<platform::SimulatedFrameClock>(*device, 120, std::move(stalls));
        clock = std::make_unique<platform::MusicClock>(*steady, world);
        music = &world.createObject("music").addComponent<platform::AudioSource>();
        music->setClip({"music", audio_test::constantClip(0, 48000 * 60)});
    }
    double frame() {
        const double delta = clock->nextFrameDelta();
        platform::stepFrame(world, delta, {});
        return delta;
    }

    platform::World world;
    platform::VirtualAudioDevice* device = nullptr;
    std::unique_ptr<platform::SimulatedFrameClock> steady;
    std::unique_ptr<platform::MusicClock> clock;
    platform::AudioSource* music = nullptr;
};

TEST(MusicClock, RunsFreeUntilTheMusicPlaysAndWhileItIsPaused) {
    MusicRun run({{1.5, 0.5}});
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(run.frame(), kFrame); // not started: the steady time itself
    }
    run.music->play();
    for (int i = 0; i < 60; ++i) {
        run.frame();
    }
    EXPECT_TRUE(run.clock->following());
    run.music->pause();
    run.frame();
    EXPECT_FALSE(run.clock->following());
    double delta = 0;
    while (delta < 0.05) {
        delta = run.frame();
    }
    EXPECT_EQ(delta, platform::kMaxFrameSeconds); // paused through the stall: capped
}

// A gap under 250 ms is closed at a tenth of each frame at most; a stall while the music plays
// is caught up on in its own frame, not cut off.
TEST(MusicClock, NudgesByATenthAndStepsOverLargeGaps) {
    MusicRun run({{5.0, 0.3}});
    run.music->play();
    for (int i = 0; i < 60; ++i) {
        run.frame();
    }
    run.world.step(0.2); // the run's music time now runs 200 ms ahead of what is heard
    double slowest = 1;
    double fastest = 0;
    while (run.steady->nowSeconds() < 4.9) {
        const double delta = run.frame();
        slowest = std::min(slowest, delta);
        fastest = std::max(fastest, delta);
    }
    EXPECT_NEAR(slowest, 0.9 * kFrame, 1e-12);
    EXPECT_LE(fastest, 1.1 * kFrame + 1e-12);
    EXPECT_LT(std::abs(run.clock->gap()), 0.001);
    double longest = 0;
    while (run.steady->nowSeconds() < 6) {
        longest = std::max(longest, run.frame());
    }
    EXPECT_GT(longest, 0.3);
    EXPECT_LT(std::abs(run.clock->gap()), 0.001);
}

TEST(MusicClock, HoldsTheRunWhenTheMusicIsFarBehindAndNeverGoesBack) {
    MusicRun run;
    run.music->play();
    for (int i = 0; i < 120; ++i) {
        run.frame();
    }
    run.music->setTime(0); // the world still thinks it is a second in
    run.world.step(2.0);  // and two more: the music time runs 2 s ahead of what is heard
    EXPECT_EQ(run.frame(), 0.0);
    EXPECT_LT(run.clock->gap(), -1.5);
}

// SDL's dummy driver keeps its own, skewed pace, and nobody hears it.
TEST(MusicClock, RunsFreeOnADeviceNobodyHears) {
    MusicRun run({}, false);
    run.music->play();
    run.world.step(1.0);
    run.music->setTime(0.5); // half a second behind: a heard device would hold the run
    for (int i = 0; i < 10; ++i) {
        EXPECT_DOUBLE_EQ(run.frame(), kFrame);
    }
    EXPECT_FALSE(run.clock->following());
}

TEST(MusicClock, PassesFrameTimeThroughOnAFrameDrivenDevice) {
    platform::World world;
    platform::FixedStepClock fixed(144);
    platform::MusicClock clock(fixed, world);
    auto& music = world.createObject("music").addComponent<platform::AudioSource>();
    music.setClip({"music", audio_test::constantClip(0, 48000 * 10)});
    music.play();
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(clock.nextFrameDelta(), fixed.step());
        world.step(fixed.step());
    }
    EXPECT_FALSE(clock.following());
}

} // namespace
