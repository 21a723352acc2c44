#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "Collections/CheckPointTrigger.h"
#include "DemoTestSupport.h"
#include "HeadlessRunner.h"
#include "JsonFile.h"
#include "LevelScene.h"
#include "RunCorvalis.h"
#include "TempFolder.h"
#include "SceneJson.h"
#include "Track.h"
#include "inGame/AnimatorPlayer.h"
#include "main/MainLine.h"
#include "main/OtherLine.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/scene3d/Material.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene3d/Light.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/RenderSettings.h"
#include "platform/ui/UiSystem.h"

// The Showcase level: every trigger kind on one track, played as a player plays it.
namespace {

namespace fs = std::filesystem;
using Tessaro::Collections::CheckPointTrigger;
using Tessaro::main::MainLine;

const fs::path kAssets = CORVALIS_SOURCE_DIR "/assets";
constexpr double kStep = 1.0 / 120.0;
// The revival screen's Continue button on the 1280x720 headless screen.
constexpr float kContinueX = 640;
constexpr float kContinueY = 493;

bool near(platform::Vec3 a, platform::Vec3 b, float tolerance = 1e-3f) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

bool near(platform::Color a, platform::Color b) {
    return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f &&
           std::abs(a.a - b.a) < 1e-3f;
}

platform::InputFrame tapAt(float x, float y) {
    platform::InputFrame tap;
    tap.pointerPressed = tap.pointerReleased = tap.pointerHasPosition = true;
    tap.pointerX = x;
    tap.pointerY = y;
    return tap;
}

using ShowcaseSceneTest = corvalis_test::ShippedLevelTest<>;

TEST_F(ShowcaseSceneTest, IsWhatItsTrackMakes) {
    std::vector<std::string> errors;
    const auto track = levelgen::loadTrackFile(kAssets / "tracks/Showcase.track.json", errors);
    ASSERT_TRUE(track) << errors.front();
    std::string unreadable;
    const auto committed = levelgen::readJsonFile(kAssets / "scenes/Showcase.json", unreadable);
    ASSERT_TRUE(committed) << unreadable;
    EXPECT_EQ(levelgen::scene::format(levelgen::makeLevelScene(*track)), levelgen::scene::format(*committed))
        << "regenerate with: corvalis make-level assets/tracks/Showcase.track.json -o assets/scenes/Showcase.json";
    const auto issues = platform::SceneLoader::validateFile(kAssets / "scenes/Showcase.json");
    EXPECT_TRUE(issues.empty()) << platform::describeIssues(issues);
    std::string build;
    const auto list = levelgen::readJsonFile(kAssets / "scenes/build.json", build);
    ASSERT_TRUE(list);
    const auto& scenes = (*list)["scenes"];
    const auto demo = std::find(scenes.begin(), scenes.end(), "Demo");
    ASSERT_NE(demo, scenes.end());
    ASSERT_NE(demo + 1, scenes.end());
    EXPECT_EQ(*(demo + 1), "Showcase") << "the Showcase follows the demo in the build list";
}

// Played by its guides, as `corvalis run --autoplay` plays it: the base launched, every
// trigger passed, won with everything on the path collected.
TEST(ShowcasePlayTest, AutoplayWinsIt) {
    corvalis_test::TempFolder temp{"levelgen-showcase"};
    const fs::path summary = temp.path() / "summary";
    ASSERT_EQ(levelgen_test::runCorvalis("run Showcase --autoplay --seconds 80 --prefs '" + (temp.path() / "prefs").string() +
                                             "' --summary '" + summary.string() + "' --summary-of LineBase",
                                         temp.path()),
              0)
        << levelgen_test::readFile(temp.path() / "err");
    const auto result = nlohmann::json::parse(levelgen_test::readFile(summary));
    const auto& run = result["line"];
    EXPECT_EQ(run["Win"], true);
    EXPECT_EQ(run["DiamondCount"], run["MaxDiamondCount"]);
    EXPECT_EQ(result["components"]["LineBase"].at(0)["fields"]["Done"], true);
    EXPECT_EQ(result["preferences"]["ShowcasePercentage"]["value"], 100);
    for (const char* key : {"Achievement_ShowcaseStart", "Achievement_ShowcaseHalfway", "Achievement_ShowcaseEnd"}) {
        EXPECT_EQ(result["preferences"][key]["value"], 1) << key;
    }
}

// What the scripted objects show at one moment, for the revival's checks.
struct Scenery {
    platform::Vec3 riser, stepping, echo;
    platform::Vec3 spinnerAngles, growerScale, bloomScale;
    float ghostAlpha = 0;
    bool starsShown = false;
    platform::FogSettings fog;
    platform::Color background;
    platform::Color pillarColor;
};

class ShowcaseRevivalTest : public corvalis_test::ShippedLevelTest<> {
protected:
    void SetUp() override {
        ShippedLevelTest::SetUp();
        std::vector<std::string> errors;
        track_ = levelgen::loadTrackFile(kAssets / "tracks/Showcase.track.json", errors);
        ASSERT_TRUE(track_) << errors.front();
        corvalis_app::RunOptions options;
        options.scene = "Showcase";
        options.autoplay = true;
        ASSERT_TRUE(corvalis_app::loadForRun(world_, options).empty());
        line_ = world_.findComponent<MainLine>();
        ASSERT_NE(line_, nullptr);
    }

    // By name; a scenery object also while it is switched off.
    platform::GameObject& object(const std::string& name) {
        platform::GameObject* found = world_.findObject(name);
        if (!found) {
            if (platform::GameObject* scenery = world_.findObject("Scenery")) {
                found = scenery->transform().find(name);
            }
        }
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    Scenery look() {
        Scenery now;
        now.riser = object("Riser").transform().position();
        now.stepping = object("Stepping").transform().position();
        now.echo = object("Echo").transform().position();
        now.spinnerAngles = object("Spinner").transform().localEulerAngles();
        now.growerScale = object("Grower").transform().localScale();
        now.bloomScale = object("Bloom").transform().localScale();
        now.ghostAlpha = object("Ghost").getComponent<platform::MeshRenderer>()->material()->color().a;
        now.starsShown = object("Stars").activeSelf();
        now.fog = platform::renderSettings(world_).fog;
        now.background = line_->mainObjects.MainCamera->backgroundColor;
        now.pillarColor = pillarMaterialColor();
        return now;
    }

    // One frame, as autoplay plays it: the guides turn the line, and a tap mid-screen starts
    // it (launching the start base first) whenever it waits for one.
    void step(const platform::InputFrame& given = {}, bool startTap = true) {
        platform::InputFrame input = given;
        if (startTap && !input.pointerPressed && line_->EnabledStart && !line_->start) {
            const platform::Vec2 screen = world_.system<platform::UiSystem>().screenSize();
            input = tapAt(screen.x / 2, screen.y / 2);
        }
        world_.step(kStep, input);
    }

    // Steps until DONE holds, at most SECONDS.
    bool playUntil(const std::function<bool()>& done, double seconds) {
        for (long frame = 0; frame < std::lround(seconds / kStep); ++frame) {
            if (done()) {
                return true;
            }
            step();
        }
        return done();
    }

    // Steps SECONDS; with STARTTAP false the line is left waiting for its start tap.
    void wait(double seconds, bool startTap = true) {
        for (long frame = 0; frame < std::lround(seconds / kStep); ++frame) {
            step({}, startTap);
        }
    }

    double musicTime() { return line_->start_audio->time(); }

    // The material the pillars share, which the drop's MaterialChanger recolours.
    platform::Color pillarMaterialColor() {
        return object("Pillar1").getComponent<platform::MeshRenderer>()->sharedMaterial()->color();
    }

    std::optional<levelgen::Track> track_;
    platform::World world_;
    MainLine* line_ = nullptr;
};

// A crash after the checkpoint, once every mover past it has acted, the fog and light have
// changed and the secondary line runs: Continue puts back what the revival-aware members
// recorded and what the checkpoint's snapshot holds, leaves the rest as it is, and the run
// wins from there.
TEST_F(ShowcaseRevivalTest, AContinueAfterTheCheckpointPutsBackWhatItShouldAndWins) {
    auto* checkpoint = object("CheckPoint1").getComponent<CheckPointTrigger>();
    ASSERT_NE(checkpoint, nullptr);
    auto* echo = object("Echo").getComponent<Tessaro::main::OtherLine>();
    ASSERT_NE(echo, nullptr);
    step();
    const Scenery atStart = look();
    EXPECT_FALSE(atStart.starsShown);

    ASSERT_TRUE(playUntil([&] { return checkpoint->Recorded; }, 40));
    const Scenery atCheckpoint = look();
    ASSERT_TRUE(playUntil([&] { return line_->start && musicTime() >= track_->secondsAt(70); }, 20));
    const Scenery beforeCrash = look();
    // Everything past the checkpoint has acted.
    EXPECT_GT(beforeCrash.riser.y, atStart.riser.y + 3.5f);
    EXPECT_FALSE(near(beforeCrash.spinnerAngles, atStart.spinnerAngles));
    EXPECT_GT(beforeCrash.growerScale.x, 2.0f);
    EXPECT_LT(beforeCrash.ghostAlpha, 0.5f);
    EXPECT_TRUE(beforeCrash.starsShown);
    EXPECT_GT(beforeCrash.stepping.y, atStart.stepping.y + 2.5f);
    EXPECT_GT(beforeCrash.bloomScale.x, atStart.bloomScale.x + 1);
    EXPECT_TRUE(echo->Started);
    EXPECT_FALSE(near(beforeCrash.fog.color, atCheckpoint.fog.color));
    EXPECT_TRUE(world_.findComponent<Tessaro::inGame::AnimatorPlayer>()->Entered);
    const platform::Color sunColor = object("Sun").getComponent<platform::Light>()->color;
    const platform::Color pillarColor = pillarMaterialColor();
    EXPECT_FALSE(near(pillarColor, atStart.pillarColor)) << "the drop's MaterialChanger";

    platform::InputFrame crash;
    crash.pressKey(platform::Key::LeftAlt);
    step(crash);
    ASSERT_TRUE(line_->Over);
    wait(1.5); // the revival screen fades in
    step(tapAt(kContinueX, kContinueY));
    ASSERT_TRUE(playUntil([&] { return !line_->Over; }, 3));
    wait(2, false); // the view opens again from the fog, the line waiting on the checkpoint
    const Scenery revived = look();

    // The revival-aware members put back what they recorded on entry...
    EXPECT_TRUE(near(revived.riser, atStart.riser)) << "MoveObjectUp lowers its object again";
    EXPECT_TRUE(near(revived.spinnerAngles, atStart.spinnerAngles)) << "MoveRotate";
    EXPECT_TRUE(near(revived.growerScale, atStart.growerScale)) << "MoveScale";
    EXPECT_NEAR(revived.ghostAlpha, atStart.ghostAlpha, 1e-3f) << "MoveFade";
    EXPECT_FALSE(revived.starsShown) << "SetActive";
    EXPECT_TRUE(near(revived.stepping, atStart.stepping)) << "UpRoad lowers its road again";
    EXPECT_TRUE(near(revived.bloomScale, atStart.bloomScale)) << "UpSize shrinks back";
    EXPECT_FALSE(world_.findComponent<Tessaro::inGame::AnimatorPlayer>()->Entered);
    EXPECT_FALSE(echo->Started) << "every revival resets a started secondary line";
    EXPECT_TRUE(near(revived.echo, atStart.echo));
    // ...the checkpoint's snapshot puts back the fog and the view...
    EXPECT_TRUE(near(revived.fog.color, checkpoint->RevivalFogColor));
    EXPECT_TRUE(near(revived.fog.color, atCheckpoint.fog.color));
    EXPECT_FLOAT_EQ(revived.fog.end, checkpoint->RevivalFogEnd);
    EXPECT_TRUE(near(revived.background, checkpoint->RevivalCameraBackgroundColor));
    EXPECT_TRUE(near(line_->transform().position(), checkpoint->transform().position()));
    // ...and the rest stays as the run left it: the light is no part of either.
    EXPECT_TRUE(near(object("Sun").getComponent<platform::Light>()->color, sunColor));
    EXPECT_TRUE(near(pillarMaterialColor(), pillarColor));

    ASSERT_TRUE(playUntil([&] { return line_->Win || line_->Over; }, 60));
    EXPECT_TRUE(line_->Win);
    EXPECT_FALSE(line_->Over);
    EXPECT_EQ(line_->Percentage, 100);
}

} // namespace
