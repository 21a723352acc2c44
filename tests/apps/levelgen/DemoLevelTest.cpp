#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "AssetRoots.h"
#include "DemoTestSupport.h"
#include "LevelScene.h"
#include "RunCorvalis.h"
#include "SceneJson.h"
#include "TempFolder.h"
#include "interfaces/GameOver.h"
#include "main/GuideTap.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "main/MainLine.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/CanvasGroup.h"

namespace {

const std::filesystem::path kAssets = CORVALIS_SOURCE_DIR "/assets";

using levelgen_test::readFile;

// The committed scene is what the generator makes of the committed track, and it loads.
TEST(DemoLevelTest, CommittedSceneIsTheGeneratedOne) {
    std::vector<std::string> errors;
    const auto track = levelgen::loadTrackFile(kAssets / "tracks/Demo.track.json", errors);
    ASSERT_TRUE(track) << errors.front();
    EXPECT_EQ(levelgen::scene::format(levelgen::makeLevelScene(*track)), readFile(kAssets / "scenes/Demo.json"))
        << "regenerate with: corvalis make-level assets/tracks/Demo.track.json -o assets/scenes/Demo.json";

    corvalis_app::setUpAssetRoots();
    const auto issues = platform::SceneLoader::validateFile(kAssets / "scenes/Demo.json");
    EXPECT_TRUE(issues.empty()) << platform::describeIssues(issues);
}

void collectMooncakeIds(const nlohmann::json& objects, const std::string& where,
                        std::map<int, std::string>& seen) {
    for (const auto& object : objects) {
        for (const auto& component : object.value("components", nlohmann::json::array())) {
            if (component["type"] == "Mooncake") {
                const int id = component["fields"]["ID"].get<int>();
                const auto [first, fresh] = seen.emplace(id, where);
                EXPECT_TRUE(fresh) << "mooncake " << id << " of " << where << " is also in " << first->second;
            }
        }
        collectMooncakeIds(object.value("children", nlohmann::json::array()), where, seen);
    }
}

// A mooncake's id names its record: one found in a level counts for every mooncake of that id,
// so no two in the shipped levels share one.
TEST(DemoLevelTest, MooncakeIdsAreUniqueAcrossTheLevels) {
    std::map<int, std::string> seen;
    for (const auto& entry : std::filesystem::directory_iterator(kAssets / "scenes")) {
        if (entry.path().extension() == ".json") {
            const auto scene = nlohmann::json::parse(readFile(entry.path()));
            collectMooncakeIds(scene.value("objects", nlohmann::json::array()),
                               entry.path().filename().string(), seen);
        }
    }
    EXPECT_GE(seen.size(), 3u);
}

// Every part a description can leave out or switch makes a scene that loads.
TEST(GeneratedSceneTest, EveryVariantLoads) {
    const nlohmann::json base{{"name", "Variant"},
                              {"recordKey", "Variant"},
                              {"displayNames", {"a", "b", "c", "d", "e"}},
                              {"music", {{"clip", "music/demo.ogg"}, {"bpm", 120}}},
                              {"turns", {2, 4, 5}}};
    const std::vector<std::pair<std::string, nlohmann::json>> variants = {
        {"bare", nlohmann::json::object()},
        {"no guides", {{"guides", "none"}}},
        {"automatic guides", {{"guides", "automatic"}}},
        {"everything", {{"walls", {{"every", 2}}},
                        {"decorations", {{"perSegment", 4}, {"colliders", false}}},
                        {"ending", {{"beat", 8}, {"cameraStops", true}}}}},
        {"ending without a gate", {{"ending", {{"beat", 6}, {"gate", false}}}, {"endBeat", 12}}},
        {"collectibles", {{"checkpoints", {1}},
                          {"crowns", {3}},
                          {"diamonds", {{{"distance", 4}}}},
                          {"tokens", {4.5}},
                          {"mooncakes", {{{"beat", 1.5}, {"id", 1}}}}}},
    };
    corvalis_app::setUpAssetRoots();
    for (const auto& [name, extra] : variants) {
        nlohmann::json json = base;
        json.update(extra);
        std::vector<std::string> errors;
        const auto track = levelgen::parseTrack(json, errors);
        ASSERT_TRUE(track) << name << ": " << errors.front();
        for (const auto& scene : {levelgen::makeLevelScene(*track), levelgen::makeTrackScene(*track)}) {
            platform::World world;
            const auto loaded = platform::SceneLoader::loadScene(world, scene, name);
            EXPECT_TRUE(loaded.ok()) << name << ": " << platform::describeIssues(loaded.issues);
        }
    }
}

class DemoCrashTest : public corvalis_test::ShippedLevelTest<testing::TestWithParam<std::pair<int, int>>> {
protected:
    // Loads the demo into WORLD at 120 steps a second; its line and end-of-run panel, both
    // left null (with a failure) when the scene lacks them.
    void loadDemo(platform::World& world, Tessaro::main::MainLine*& line, Tessaro::interfaces::GameOver*& panel) {
        world.setFixedStep(1.0 / 120.0);
        ASSERT_TRUE(world.system<platform::SceneManager>().loadSceneNow("Demo").empty());
        line = world.findComponent<Tessaro::main::MainLine>();
        ASSERT_NE(line, nullptr);
        panel = line->gUIObjects.GameOverInterface.get();
        ASSERT_NE(panel, nullptr);
    }
};

// A start tap and nothing else: the line runs straight past the first corner into its wall,
// the game-over panel fades in over a second, and the percentage record only ever rises.
TEST_P(DemoCrashTest, MissingTheFirstTurnEndsTheRunAtTheWall) {
    const auto [stored, expected] = GetParam();
    if (stored > 0) {
        platform::Preferences::store().setInt("DemoPercentage", stored);
    }
    platform::World world;
    Tessaro::main::MainLine* line = nullptr;
    Tessaro::interfaces::GameOver* panel = nullptr;
    loadDemo(world, line, panel);
    if (HasFatalFailure()) {
        return;
    }
    auto* fade = panel->gameObject().getComponent<platform::CanvasGroup>();
    ASSERT_NE(fade, nullptr);

    platform::InputFrame tap;
    tap.pointerPressed = tap.pointerReleased = true;
    const double step = 1.0 / 120.0;
    corvalis_test::launchStartBase(world, step);
    world.step(step, tap);
    int frames = 1;
    while (!line->Over && frames < 10 * 120) {
        world.step(step);
        ++frames;
    }
    ASSERT_TRUE(line->Over);
    EXPECT_FALSE(line->Win);
    // The first turn is at beat 8 (4 s, 60 units); its wall stands from x = 61.6.
    EXPECT_NEAR(line->transform().position().x, 61.1, 0.15);
    EXPECT_TRUE(panel->gameObject().activeSelf());
    EXPECT_LT(fade->alpha, 0.1f);

    for (int i = 0; i < 60; ++i) {
        world.step(step);
    }
    EXPECT_GT(fade->alpha, 0.5f);
    EXPECT_LT(fade->alpha, 0.95f);
    for (int i = 0; i < 61; ++i) {
        world.step(step);
    }
    EXPECT_FLOAT_EQ(fade->alpha, 1.0f);
    EXPECT_EQ(platform::Preferences::store().getInt("DemoPercentage"), expected);
}

// Played by its guides, the level's progress is the music's: at every frame of the run,
// Percentage is floor(100 x position / length) of the position the frame read.
TEST_F(DemoCrashTest, PercentageFollowsTheMusicAtEveryFrame) {
    platform::World world;
    world.setFixedStep(1.0 / 120.0);
    auto& scenes = world.system<platform::SceneManager>();
    scenes.beforeCreation = [&world](const std::vector<platform::GameObject*>&) {
        Tessaro::main::GuideTap::MakeAllAutomatic(world);
    };
    ASSERT_TRUE(scenes.loadSceneNow("Demo").empty());
    auto* line = world.findComponent<Tessaro::main::MainLine>();
    ASSERT_NE(line, nullptr);
    auto* music = line->start_audio.get();
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(music->clip());
    const double length = music->clip()->lengthSeconds();
    ASSERT_GT(length, 60.0);

    platform::InputFrame tap;
    tap.pointerPressed = tap.pointerReleased = true;
    const double step = 1.0 / 120.0;
    corvalis_test::launchStartBase(world, step);
    world.step(step, tap);
    int checked = 0;
    while (!line->Win && !line->Over && checked < 90 * 120) {
        const double heard = music->time(); // what this frame's tick reads
        world.step(step);
        if (!line->Win && !line->InEnding) {
            ASSERT_EQ(line->Percentage, static_cast<int>(std::floor(100.0 * heard / length)))
                << "at " << heard << " s";
        }
        ++checked;
    }
    EXPECT_TRUE(line->Win);
    EXPECT_EQ(line->Percentage, 100);
    EXPECT_GT(checked, 60 * 120);

    // A perfect win: the panel shows the badge and the perfect set, its three crowns lit.
    world.step(step);
    auto* panel = line->gUIObjects.GameOverInterface.get();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->PerfectImage->gameObject().activeSelf());
    EXPECT_EQ(panel->DiamondText->text, "10/10");
    for (auto* crown : {panel->PerfectCrown1.get(), panel->PerfectCrown2.get(), panel->PerfectCrown3.get()}) {
        EXPECT_TRUE(crown->gameObject().activeInHierarchy());
        ASSERT_TRUE(crown->texture);
        EXPECT_EQ(crown->texture.path, panel->PerfectCrown.path);
    }
    EXPECT_NE(panel->PerfectCrown.path, panel->PerfectCrown_Grey.path);
}

// Plays the loaded level at FPS: the start tap in frame 1, then a tap at each of TAPTIMES
// (seconds after the start tap), until the run is won or over or SECONDS have passed. The line
// starts moving in frame 2, so a tap at time t lands in frame 1 + t x FPS, where the line has
// run exactly t seconds.
void playWithTaps(platform::World& world, Tessaro::main::MainLine& line, double fps, const std::vector<double>& tapTimes,
                  double seconds) {
    platform::InputFrame tap;
    tap.pointerPressed = tap.pointerReleased = true;
    const double step = 1.0 / fps;
    corvalis_test::launchStartBase(world, step);
    world.step(step, tap);
    std::size_t next = 0;
    for (long frame = 2; frame <= static_cast<long>(seconds * fps) && !line.Win && !line.Over; ++frame) {
        const bool tapped = next < tapTimes.size() && frame == 1 + std::lround(tapTimes[next] * fps);
        next += tapped ? 1 : 0;
        world.step(step, tapped ? tap : platform::InputFrame{});
    }
}

// An extra tap half way along the first run turns the line off the side of the road: it
// falls onto the catch floor below and crashes there within two seconds, as into a wall.
TEST_F(DemoCrashTest, AFallOffTheTrackEndsTheRunAsACrash) {
    platform::World world;
    Tessaro::main::MainLine* line = nullptr;
    Tessaro::interfaces::GameOver* panel = nullptr;
    loadDemo(world, line, panel);
    if (HasFatalFailure()) {
        return;
    }

    const double offTheRoad = 2.0;
    playWithTaps(world, *line, 120, {offTheRoad}, offTheRoad + 2.0);
    ASSERT_TRUE(line->Over) << "still running at " << line->transform().position().y;
    EXPECT_FALSE(line->Win);
    EXPECT_TRUE(line->Is_Stop);
    EXPECT_LT(line->transform().position().y, -2.0); // it fell, then stopped where it landed
    EXPECT_NE(world.findObject("DieCube"), nullptr);
    EXPECT_NE(world.findObject("BrokenSound"), nullptr);
    EXPECT_TRUE(panel->gameObject().activeSelf());
    world.step(1.0 / 120.0);
    EXPECT_GT(line->Percentage, 2); // about 3 s of the 75 s music
    EXPECT_EQ(platform::Preferences::store().getInt("DemoPercentage"), line->Percentage);
}

// The crash comes at 4 s of the 75 s music: 5 %.
INSTANTIATE_TEST_SUITE_P(StoredRecords, DemoCrashTest,
                         testing::Values(std::pair{0, 5}, std::pair{3, 5}, std::pair{50, 50}));

// A short level twice as fast as the demo, with a wider timing window: 75 ms at 30 units a
// second, every corner walled, something to collect on most runs, its ending at 8 s.
nlohmann::json fastTrack() {
    return {{"name", "Fast"},
            {"recordKey", "Fast"},
            {"displayNames", {"a", "b", "c", "d", "e"}},
            {"speed", 6},
            {"timingWindowMs", 75},
            {"music", {{"clip", "music/demo.ogg"}, {"bpm", 120}}},
            {"turns", {4, 6, 7, 9, 10, 12, 13}},
            {"walls", nlohmann::json::object()},
            {"ending", {{"beat", 16}}},
            {"checkpoints", {1}},
            {"crowns", {3, 9.5, 14.5}},
            {"diamonds", {2, 5, 8}},
            {"tokens", {11}},
            {"mooncakes", {{{"beat", 6.5}, {"id", 99}}}}};
}

struct ShiftedTaps {
    const char* level; // "Demo", the committed one, or "Fast", generated from fastTrack()
    double fps;
    int shiftMs; // every turning tap this far off its beat; the start tap on time
    bool wins;
};

class CornerTimingTest : public corvalis_test::ShippedLevelTest<testing::TestWithParam<ShiftedTaps>> {
protected:
    // Loads the level into WORLD and returns its turning beats in seconds.
    std::vector<double> load(platform::World& world, const std::string& level) {
        std::vector<std::string> errors;
        const auto track = level == "Demo" ? levelgen::loadTrackFile(kAssets / "tracks/Demo.track.json", errors)
                                           : levelgen::parseTrack(fastTrack(), errors);
        if (!track) {
            ADD_FAILURE() << errors.front();
            return {};
        }
        if (level == "Demo") {
            EXPECT_TRUE(world.system<platform::SceneManager>().loadSceneNow("Demo").empty());
        } else {
            const auto loaded = platform::SceneLoader::loadScene(world, levelgen::makeLevelScene(*track), level);
            EXPECT_TRUE(loaded.ok()) << platform::describeIssues(loaded.issues);
        }
        std::vector<double> times;
        for (const double beat : track->turns) {
            times.push_back(track->secondsAt(beat));
        }
        return times;
    }
};

// Generated corners hold the track's timing window the same both ways at its speed: a tap
// that much early or late at every corner still wins, one well beyond it crashes either way.
TEST_P(CornerTimingTest, TapsWithinTheWindowWinAndBeyondItCrash) {
    const auto [level, fps, shiftMs, wins] = GetParam();
    platform::World world;
    world.setFixedStep(1.0 / 120.0);
    std::vector<double> taps = load(world, level);
    ASSERT_FALSE(taps.empty());
    auto* line = world.findComponent<Tessaro::main::MainLine>();
    ASSERT_NE(line, nullptr);
    for (double& time : taps) {
        time += shiftMs / 1000.0;
    }
    playWithTaps(world, *line, fps, taps, 80);
    EXPECT_EQ(line->Win, wins);
    EXPECT_EQ(line->Over, !wins);
    if (wins) {
        // Off the centre line by as much, it still runs through every collectible.
        EXPECT_EQ(line->DiamondCount, line->gUIObjects.LevelInformation.MaxDiamondCount);
        EXPECT_EQ(line->CrownCount, line->gUIObjects.LevelInformation.HasCrown ? 3 : 0);
    }
}

// Shifts are whole frames at the rate given.
INSTANTIATE_TEST_SUITE_P(Shifts, CornerTimingTest,
                         testing::Values(ShiftedTaps{"Demo", 120, -50, true}, ShiftedTaps{"Demo", 120, 50, true},
                                         ShiftedTaps{"Demo", 60, -50, true}, ShiftedTaps{"Demo", 60, 50, true},
                                         ShiftedTaps{"Demo", 120, -75, false}, ShiftedTaps{"Demo", 120, 75, false},
                                         ShiftedTaps{"Fast", 120, -75, true}, ShiftedTaps{"Fast", 120, 75, true},
                                         ShiftedTaps{"Fast", 120, -100, false}, ShiftedTaps{"Fast", 120, 100, false}),
                         [](const testing::TestParamInfo<ShiftedTaps>& info) {
                             const ShiftedTaps& taps = info.param;
                             return std::string(taps.level) + "_" + std::to_string(static_cast<int>(taps.fps)) +
                                    "fps_" + (taps.shiftMs < 0 ? "early" : "late") +
                                    std::to_string(std::abs(taps.shiftMs)) + "ms";
                         });

} // namespace
