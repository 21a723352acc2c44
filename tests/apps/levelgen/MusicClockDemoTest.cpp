#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "AssetRoots.h"
#include "DemoTestSupport.h"
#include "LevelScene.h"
#include "TempFolder.h"
#include "main/GuideTap.h"
#include "main/MainLine.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MusicClock.h"
#include "platform/audio/VirtualAudioDevice.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/SceneManager.h"

namespace {

const std::filesystem::path kAssets = CORVALIS_SOURCE_DIR "/assets";

struct Disturbance {
    const char* name;
    std::vector<platform::FrameStall> stalls;
    double skew;
    bool steered;   // false: the capped clock alone, as the game had it
    double fromBeatSeconds; // the corners checked: from this time of the music on
    double withinMs;        // the music's position there, this close to the corner's beat
};

void PrintTo(const Disturbance& d, std::ostream* out) { *out << d.name; }

// The demo played by its guides on a simulated sound card at 120 frames a second, the frame
// loop disturbed: where is the music when the line reaches each corner? The line has run t
// seconds (of frame time, since the start tap) when it reaches the corner of the beat at t.
class MusicClockDemoTest : public corvalis_test::ShippedLevelTest<testing::TestWithParam<Disturbance>> {};

TEST_P(MusicClockDemoTest, CornersComeOnTheirBeats) {
    const Disturbance& disturbance = GetParam();
    std::vector<std::string> errors;
    const auto track = levelgen::loadTrackFile(kAssets / "tracks/Demo.track.json", errors);
    ASSERT_TRUE(track) << errors.front();

    platform::World world;
    world.setFixedStep(1.0 / 120.0);
    platform::VirtualAudioDevice* device = nullptr;
    world.system<platform::AudioSystem>().engine().replaceDevice([&](platform::Mixer& mixer) {
        auto made = std::make_unique<platform::VirtualAudioDevice>(
            mixer, platform::VirtualDeviceConfig{.skew = disturbance.skew, .jitterSeconds = 0.001, .record = false});
        device = made.get();
        return made;
    });
    auto& scenes = world.system<platform::SceneManager>();
    scenes.beforeCreation = [&world](const std::vector<platform::GameObject*>&) {
        Tessaro::main::GuideTap::MakeAllAutomatic(world);
    };
    ASSERT_TRUE(scenes.loadSceneNow("Demo").empty());
    auto* line = world.findComponent<Tessaro::main::MainLine>();
    ASSERT_NE(line, nullptr);
    platform::AudioSource* music = line->start_audio.get();
    ASSERT_NE(music, nullptr);

    platform::SimulatedFrameClock steady(*device, 120, disturbance.stalls);
    platform::MusicClock steered(steady, world);
    auto nextDelta = [&] {
        return disturbance.steered ? steered.nextFrameDelta()
                                   : std::min(steady.nextFrameDelta(), platform::kMaxFrameSeconds);
    };
    corvalis_test::launchStartBase(world, [&](const platform::InputFrame& input) {
        platform::stepFrame(world, nextDelta(), input);
    });
    platform::InputFrame tap;
    tap.pointerPressed = tap.pointerReleased = true;
    platform::stepFrame(world, nextDelta(), tap);
    const double started = world.time().time;

    std::vector<double> beats;
    for (const double beat : track->turns) {
        beats.push_back(track->secondsAt(beat));
    }
    std::size_t next = 0;
    double ran = 0;
    double heard = music->time();
    double worstMs = 0;
    while (next < beats.size() && !line->Over && steady.nowSeconds() < 80) {
        platform::stepFrame(world, nextDelta(), {});
        const double ranBefore = std::exchange(ran, world.time().time - started);
        const double heardBefore = std::exchange(heard, music->time());
        for (; next < beats.size() && beats[next] <= ran; ++next) {
            // The music where the line passed the corner, between this frame and the one before.
            const double atCorner = heardBefore + (heard - heardBefore) * (beats[next] - ranBefore) / (ran - ranBefore);
            if (beats[next] >= disturbance.fromBeatSeconds) {
                worstMs = std::max(worstMs, std::abs(atCorner - beats[next]) * 1000.0);
            }
        }
    }
    EXPECT_FALSE(line->Over) << "crashed at " << ran << " s";
    EXPECT_EQ(next, beats.size());
    RecordProperty("worst_ms", std::to_string(worstMs));
    EXPECT_LE(worstMs, disturbance.withinMs) << disturbance.name;
    if (!disturbance.steered) {
        EXPECT_GE(worstMs, 150.0) << "the disturbance should have shown without the music clock";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Disturbances, MusicClockDemoTest,
    testing::Values(Disturbance{"undisturbed", {}, 0, true, 0, 5},
                    Disturbance{"stall_300ms_at_20s", {{20.0, 0.3}}, 0, true, 21, 5},
                    Disturbance{"device_0_1_percent_fast", {}, 0.001, true, 67, 5},
                    // Between two corners: a capped frame on a corner itself crashes the old clock's line.
                    Disturbance{"stall_unsteered_leaves_200ms", {{20.2, 0.3}}, 0, false, 21, 1000}),
    [](const testing::TestParamInfo<Disturbance>& info) { return std::string(info.param.name); });

} // namespace
