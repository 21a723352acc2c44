/*
 * Checks that the position the mixer reports for a playing clip agrees with the frames its audio
 * device has pulled or sounded. Each test puts a device on top of a mixer, starts a clip whose
 * frames carry their own index, lets the device pull, and asks the mixer for the voice's status at
 * the device's own current time. The null device is stepped by hand and must be exact, the virtual
 * one simulates imperfect clocks and must stay close, and the system one runs in real time and
 * must only move forward.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/SystemAudioDevice.h"
#include "platform/audio/VirtualAudioDevice.h"

namespace {

using audio_test::indexAt;
using audio_test::indexClip;

TEST(NullAudioDevice, PositionIsExactAfterDeterministicFrames) {
    struct Case {
        double step;
        int frames;
        std::int64_t expected;
    };
    // round(frames * round(step in ns) * 48000 / 1e9): no drift, whatever the step.
    const Case cases[] = {{1.0 / 60, 600, 480000}, {1.0 / 50, 123, 118080}, {1.0 / 144, 1000, 333333},
                          {1.0 / 30, 1, 1600}};
    // For 1/144 the step rounds to 6944444 ns, so 1000 steps make 6944444000 ns, or 333333.3
    // frames, which rounds to 333333. Rounding each step to whole frames instead would lose a
    // third of a frame every time.
    for (const auto& c : cases) {
        platform::Mixer mixer;
        platform::NullAudioDevice device(mixer);
        // The clip outlasts the longest case (480000 frames), so the position is never held at the
        // clip's end.
        const auto music = mixer.start(indexClip(600000));
        for (int i = 0; i < c.frames; ++i) {
            device.advance(c.step);
        }
        EXPECT_EQ(device.framesPulled(), c.expected) << c.step;
        EXPECT_EQ(mixer.status(music, device.nowNanos()).positionFrames, c.expected) << c.step;
    }
}

TEST(NullAudioDevice, MusicPausedMidRunResumesWhereItStopped) {
    platform::Mixer mixer;
    platform::NullAudioDevice device(mixer);
    const auto music = mixer.start(indexClip(200000));
    for (int i = 0; i < 90; ++i) {
        device.advance(1.0 / 60);
    }
    // The 90 steps so far played 90 * 800 = 72000 frames. The next 60 move only the device's
    // clock, so a position worked out from elapsed time alone would fail here.
    mixer.pause(music);
    for (int i = 0; i < 60; ++i) {
        device.advance(1.0 / 60);
    }
    EXPECT_EQ(mixer.status(music, device.nowNanos()).positionFrames, 72000);
    mixer.resume(music);
    device.advanceFrames(1);
    EXPECT_EQ(mixer.status(music, device.nowNanos()).positionFrames, 72001);
}

struct ClockCase {
    const char* name;
    platform::VirtualDeviceConfig device;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClockCase.
void PrintTo(const ClockCase& c, std::ostream* out) { *out << c.name; }

// Plays a clip that spells its own frame numbers and, at uneven moments, compares the
// position the game reads with the clip frame the simulated hardware is really playing.
class PlaybackPosition : public ::testing::TestWithParam<ClockCase> {};

TEST_P(PlaybackPosition, StaysWithinAMillisecondOfWhatIsHeard) {
    const auto& config = GetParam().device;
    platform::Mixer mixer;
    platform::VirtualAudioDevice device(mixer, config);
    device.run(2.0); // the device runs from start-up; the music starts later
    // 40 seconds of clip cover the 28 or so that remain of the run, even with the clock 5% fast
    // (about 29.4 seconds).
    const auto music = mixer.start(indexClip(48000 * 40));

    std::vector<double> errorsMs;
    std::int64_t previous = 0;
    // A fixed seed gives the same uneven steps on every run, so a failure can be repeated.
    std::uint32_t state = 7;
    while (static_cast<double>(device.nowNanos()) < 30e9) {
        state = state * 1664525u + 1013904223u;
        device.run(0.0005 + 0.003 * (state >> 8) / 16777216.0); // 0.5 to 3.5 ms, like frames
        const std::int64_t reported = mixer.status(music, device.nowNanos()).positionFrames;
        ASSERT_GE(reported, previous) << "the position went backwards";
        previous = reported;
        const auto heard = static_cast<std::int64_t>(device.heardFrames());
        const std::int64_t truth = indexAt(device.recorded(), heard);
        // Silence before the music decodes as index 0, as does the clip's first frame, so neither
        // is counted as an error.
        if (truth > 0) {
            errorsMs.push_back(std::abs(static_cast<double>(reported - truth)) * 1000.0 / platform::kOutputRate);
        }
    }
    ASSERT_GT(errorsMs.size(), 5000u);
    std::sort(errorsMs.begin(), errorsMs.end());
    // With the errors sorted, this index leaves the top 1% above it: of 14000 samples it picks
    // number 13860. Rare spikes are tolerated, but show up as the worst value in the message.
    const double p99 = errorsMs[errorsMs.size() * 99 / 100];
    RecordProperty("p99_ms", std::to_string(p99));
    EXPECT_LT(p99, 1.0) << GetParam().name << ": 99th percentile " << p99 << " ms, worst " << errorsMs.back() << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    VirtualDevice, PlaybackPosition,
    ::testing::Values(ClockCase{"ideal", {}},
                      ClockCase{"jitter", {.jitterSeconds = 0.004}},
                      ClockCase{"fast clock", {.skew = 0.05}},
                      ClockCase{"slow clock", {.skew = -0.03}},
                      ClockCase{"coarse reports", {.reportGranularityFrames = 256}},
                      ClockCase{"reports a period behind", {.jitterSeconds = 0.002, .reportGranularityFrames = 480}},
                      ClockCase{"large buffer", {.periodFrames = 1024, .bufferPeriods = 4, .reportGranularityFrames = 384}},
                      ClockCase{"everything", {.skew = 0.02, .jitterSeconds = 0.005, .reportGranularityFrames = 256, .seed = 3}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so "fast
        // clock" becomes "fast_clock".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(SystemAudioDevice, FallsBackToTheDummyDriverWhenNoDeviceOpens) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    audio_test::LogCapture log;
    platform::Mixer mixer;
    auto device = platform::openSystemAudioDevice(mixer);
    EXPECT_TRUE(log.contains("dummy driver")) << ::testing::PrintToString(log.lines());
    EXPECT_NE(device->description().find("dummy"), std::string::npos) << device->description();

    // It pulls on its own thread; the position only ever moves forward.
    const auto music = mixer.start(indexClip(480000));
    std::int64_t previous = 0;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto position = mixer.status(music, device->nowNanos()).positionFrames;
        ASSERT_GE(position, previous);
        previous = position;
    }
    // A position stuck at 0 would pass every check in the loop, so it must also have moved.
    EXPECT_GT(previous, 0);
    device.reset();
    ::unsetenv("SDL_AUDIODRIVER");
}

} // namespace
