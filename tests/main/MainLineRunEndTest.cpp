/*
 * Covers how a run ends, by a crash, a quiet failure or a win, and what the line then shows and
 * stores. makeLevel builds the end screens and the line, startRun begins the run, and playTo moves
 * the music to give a known percentage. Tests end the run with an Alt key or by calling GameOver,
 * then read screen opacity, counters and the preference store, where a record gives way to a
 * better one. LevelFile loads its level from a scene file instead, which reloading needs.
 */
#include <gtest/gtest.h>

#include <optional>

#include "MainLineTestScene.h"
#include "interfaces/GameOver.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/CanvasGroup.h"

namespace Tessaro::main {
namespace {

using namespace testing_support;
using platform::Key;

class RunEnd : public LineScene {
protected:
    // Both screens are set by makeLevel and stay null in tests that call makeLine alone.
    platform::GameObject* gameOverScreen = nullptr;
    platform::GameObject* revivalScreen = nullptr;

    void SetUp() override {
        LineScene::SetUp();
        // At 15 units a second, the pace measured in the quiet failure test, this lasts about 20
        // seconds.
        floorUpTo(300);
    }

    // Inactive and transparent, as levels lay their screens out.
    platform::GameObject& screen(const std::string& name) {
        platform::GameObject& object = world.createObject(name);
        object.setActive(false);
        object.addComponent<platform::CanvasGroup>().alpha = 0;
        return object;
    }

    // A level with both screens; CONFIGURE runs before the line's creation.
    void makeLevel(const std::function<void(MainLine&)>& configure = {}) {
        // The screens are made before the line, because the lambda below hands their addresses to
        // it.
        gameOverScreen = &screen("GameOver");
        auto& panel = gameOverScreen->addComponent<interfaces::GameOver>();
        revivalScreen = &screen("Revival");
        makeLine([&](MainLine& l) {
            l.gUIObjects.GameOverInterface = &panel;
            l.gUIObjects.RevivalInterface = revivalScreen;
            // Runs last, so a test can override what was set just above.
            if (configure) {
                configure(l);
            }
        });
    }

    // The object must have a CanvasGroup, as those made by screen() do; the pointer is not
    // checked.
    static float alpha(const platform::GameObject& object) {
        return object.getComponent<platform::CanvasGroup>()->alpha;
    }

    // The run at PERCENT of the music.
    void playTo(int percent) {
        // The extra 0.01 seconds keeps rounding from leaving the value one short. With the 12
        // second clip, 50 percent becomes 6.01 seconds, or 50.08 percent, which still reads as 50
        // after two frames.
        music->setTime(kMusicSeconds * percent / 100.0 + 0.01);
        frames(2);
        ASSERT_EQ(line->Percentage, percent);
    }
};

TEST_F(RunEnd, CrashWithoutRevivalPointFadesTheGameOverScreenIn) {
    makeLevel();
    startRun();
    frame(key(Key::LeftAlt));
    EXPECT_TRUE(gameOverScreen->activeSelf());
    EXPECT_FALSE(revivalScreen->activeSelf());
    EXPECT_LT(alpha(*gameOverScreen), 0.1f) << "starts transparent";
    // Half a second in, the screen must be partly visible; 1.1 seconds after the crash the fade
    // must be complete.
    seconds(0.5);
    EXPECT_GT(alpha(*gameOverScreen), 0.2f);
    EXPECT_LT(alpha(*gameOverScreen), 1.0f);
    seconds(0.6);
    EXPECT_FLOAT_EQ(alpha(*gameOverScreen), 1.0f);
}

TEST_F(RunEnd, CrashAfterARevivalPointOffersRevivalOnlyInANormalLevel) {
    struct Case {
        bool normalLevel;
        bool crownReached;
        bool revivalShown;
    };
    // In a normal level a checkpoint or a crown alone is enough for the revival screen. The third
    // row has a checkpoint too, but without a start page the level is not normal and the game over
    // screen comes up.
    for (const Case c : {Case{true, false, true}, Case{true, true, true}, Case{false, false, false}}) {
        makeLevel([&](MainLine& l) {
            if (!c.normalLevel) {
                l.gUIObjects.StartPage = nullptr;
            }
        });
        startRun();
        platform::GameObject& point = world.createObject("RevivalPoint");
        (c.crownReached ? line->Crown1 : line->CheckPoint1) = &point;
        frame(key(Key::RightAlt));
        seconds(1.1);
        EXPECT_EQ(revivalScreen->activeSelf(), c.revivalShown);
        EXPECT_EQ(gameOverScreen->activeSelf(), !c.revivalShown);
        EXPECT_FLOAT_EQ(alpha(c.revivalShown ? *revivalScreen : *gameOverScreen), 1.0f);
        // Each round builds its own line and screens, so the old ones are destroyed and a frame is
        // run before makeLevel adds others of the same names.
        for (platform::GameObject* object : {lineObject, gameOverScreen, revivalScreen}) {
            world.destroy(*object);
        }
        frame();
    }
}

TEST_F(RunEnd, CrashWithNoScreenConfiguredShowsNothingAndStaysCrashed) {
    makeLine();
    startRun();
    // Any live object serves as a reached checkpoint; with no revival screen set, it must not
    // matter.
    line->CheckPoint1 = startPage;
    frame(key(Key::LeftAlt));
    // Presses are fed in for the whole second, so a crashed line that could start again would show
    // it.
    seconds(1.0, press());
    EXPECT_TRUE(line->Over);
    EXPECT_FALSE(line->EnabledStart);
}

TEST_F(RunEnd, QuietFailureKeepsTheLineMovingAndFallingButPausesTheMusic) {
    makeLevel();
    startRun();
    // These arguments give the quiet failure; GameOver(true, true, false) is the win used further
    // down.
    line->GameOver(false, true, false);
    EXPECT_TRUE(line->Over);
    EXPECT_TRUE(line->Is_Stop);
    EXPECT_FALSE(lineObject->getComponent<platform::Rigidbody>()->isKinematic());
    const float x0 = lineX();
    seconds(0.5);
    EXPECT_EQ(line->mainObjects.Speed, 3);
    // 7.5 units in 0.5 seconds is 15 a second, so at Speed 3 one unit of Speed is worth 5 units a
    // second.
    EXPECT_NEAR(lineX() - x0, 7.5f, 0.2f);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(count("DieCube0"), 0);
    EXPECT_EQ(count("Broken"), 0);
    EXPECT_TRUE(gameOverScreen->activeSelf());
}

TEST_F(RunEnd, PercentageFollowsTheMusicAndIsLoggedOncePerNewValue) {
    makeLine();
    startRun();
    music->setTime(6.17);  // of 12 s, as 61.7 of 120
    frame();
    // 6.17 of 12 seconds is 51.4 percent, cut to 51. The next value begins at 6.24 seconds, so the
    // three frames below stay within 51 and must log nothing new.
    EXPECT_EQ(line->Percentage, 51);
    EXPECT_EQ(line->LastReturnPercentage, 51);
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "Completed : 51%"), 1);
    frames(3);
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "Completed : 51%"), 1);

    line->Percentage = 100;  // the ending's doing
    frame();
    EXPECT_TRUE(logged("Completed : 100%"));
    // The music is still little more than half way, so a percentage tied to it would drop back
    // from 100.
    seconds(0.5);
    EXPECT_EQ(line->Percentage, 100) << "it no longer follows the music";
    EXPECT_EQ(line->BasicScore, 100);
}

TEST_F(RunEnd, MusicWithoutLengthLeavesThePercentageAlone) {
    makeLine();
    // Without a length, time divided by length gives no usable percentage, so it must stay at 0
    // and the run must go on.
    music->setClip({"music/broken.ogg", platform::AudioClip::silent("broken")});
    startRun();
    seconds(0.5);
    EXPECT_EQ(line->Percentage, 0);
    EXPECT_FALSE(line->Over);
}

TEST_F(RunEnd, CountersAreClampedOnEveryFrame) {
    makeLine();
    startRun();
    // All three counters are set past their limits of 10, 3 and 100, and one frame has to bring
    // them back.
    line->DiamondCount = 12;
    line->CrownCount = 5;
    line->Percentage = 140;
    frame();
    EXPECT_EQ(line->DiamondCount, 10);
    EXPECT_EQ(line->CrownCount, 3);
    EXPECT_EQ(line->Percentage, 100);
}

TEST_F(RunEnd, CrashSavesPercentageAndDiamondsOnlyWhenTheyBeatTheRecords) {
    // Each record is compared by itself: the stored 70 beats this run's 50 and stays, while the
    // stored 3 diamonds lose to 5 and are replaced.
    prefs().setInt("Level1Percentage", 70);
    prefs().setInt("Level1DiamondCount", 3);
    makeLine();
    startRun();
    playTo(50);
    line->DiamondCount = 5;
    line->CrownCount = 2;
    frame(key(Key::LeftAlt));
    // A crashed line saves its records frame by frame, so one more frame runs before they are
    // read.
    frame();
    EXPECT_EQ(prefs().getInt("Level1Percentage"), 70);
    EXPECT_EQ(prefs().getInt("Level1DiamondCount"), 5);
    EXPECT_FALSE(prefs().has("Level1CrownCount")) << "crowns are stored only by a win";
    EXPECT_FALSE(prefs().has("Level1Perfect_HasCrown"));
}

struct WinCase {
    int crowns;
    int diamonds;
    bool perfect;
};

// RunEnd already derives from testing::Test, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WinRecords : public RunEnd, public testing::WithParamInterface<WinCase> {};

TEST_P(WinRecords, StoreCrownsAndThePerfectMark) {
    const WinCase c = GetParam();
    makeLevel();
    startRun();
    playTo(90);
    line->DiamondCount = c.diamonds;
    line->CrownCount = c.crowns;
    // No frame follows the call, so flags, screen and records must all be in place when it
    // returns.
    line->GameOver(true, true, false);

    EXPECT_TRUE(line->Win);
    EXPECT_TRUE(line->Is_Stop);
    EXPECT_FALSE(line->Over) << "a win is not a crash: no per-frame record saving follows";
    EXPECT_EQ(line->mainObjects.Speed, 0);
    EXPECT_TRUE(gameOverScreen->activeSelf());
    EXPECT_FLOAT_EQ(alpha(*gameOverScreen), 1.0f) << "shown at once";
    // A win leaves the music playing, while the quiet failure pauses it.
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(prefs().getInt("Level1Percentage"), 90);
    EXPECT_EQ(prefs().getInt("Level1DiamondCount"), c.diamonds);
    EXPECT_EQ(prefs().getInt("Level1CrownCount"), c.crowns);
    EXPECT_EQ(prefs().getInt("Level1Perfect_HasCrown"), c.perfect ? 1 : 0);
}

// The first row meets both conditions of the perfect mark, 3 crowns and 10 diamonds. The others
// miss it by one crown or one diamond.
INSTANTIATE_TEST_SUITE_P(RunEnd, WinRecords,
                         testing::Values(WinCase{3, 10, true}, WinCase{2, 10, false}, WinCase{3, 9, false}));

TEST_F(RunEnd, ChallengeLevelStoresTheBestScoreAtACrashAndAtAWin) {
    prefs().setInt("Level1ChallengeScore", 200);
    // Without a start page this is a challenge level, which stores a single score and no
    // percentage.
    makeLine([](MainLine& l) { l.gUIObjects.StartPage = nullptr; });
    startRun();
    playTo(40);
    // A diamond adds 10 to the stored score and a percent adds 1, so 3 diamonds at 40 percent add
    // 70. ChallengeScore values of 100, 150 and 300 thus become 170, 220 and 370.
    line->DiamondCount = 3;
    line->ChallengeScore = 100;
    frame(key(Key::LeftAlt));
    frame();
    EXPECT_EQ(prefs().getInt("Level1ChallengeScore"), 200) << "100 + 40 + 30 does not beat 200";
    EXPECT_FALSE(prefs().has("Level1Percentage"));

    line->ChallengeScore = 150;
    frame();
    EXPECT_EQ(prefs().getInt("Level1ChallengeScore"), 220) << "saved on every frame while crashed";

    line->ChallengeScore = 300;
    line->GameOver(true, true, false);
    EXPECT_EQ(prefs().getInt("Level1ChallengeScore"), 370);
}

TEST_F(RunEnd, GameRevivalTargetsTheHighestSlotOfTheLastReachedKind) {
    makeLine();
    auto& c1 = world.createObject("Crown1");
    auto& c2 = world.createObject("Crown2");
    auto& p1 = world.createObject("CheckPoint1");
    auto& p3 = world.createObject("CheckPoint3");
    EXPECT_EQ(line->revivalTarget(), nullptr);

    line->Crown1 = &c1;
    line->Crown2 = &c2;
    line->CheckPoint1 = &p1;
    line->CheckPoint3 = &p3;
    // LasetCheckPointIsCrown has not been touched yet, so its initial value must choose the
    // crowns.
    EXPECT_EQ(line->revivalTarget(), &c2);
    line->LasetCheckPointIsCrown = false;
    // The highest filled slot wins, and the empty CheckPoint2 below it does not matter.
    EXPECT_EQ(line->revivalTarget(), &p3);
    // Both crowns are still set, so the null result shows that there is no fall back to the other
    // kind.
    line->CheckPoint1 = nullptr;
    line->CheckPoint3 = nullptr;
    EXPECT_EQ(line->revivalTarget(), nullptr) << "no checkpoint of that kind reached";
}

// Reloading goes through the scene files, so this runs a level loaded from one.
class LevelFile : public LineScene {
protected:
    // Asset roots and the build list are shared by the whole process, so they are kept here and
    // put back for later tests.
    std::vector<std::filesystem::path> savedRoots;
    std::vector<std::string> savedBuildList;

    void SetUp() override {
        LineScene::SetUp();
        savedRoots = platform::AssetPaths::roots();
        savedBuildList = platform::SceneManager::buildList();
        platform::AssetPaths::setRoots({std::filesystem::path(CORVALIS_SOURCE_DIR) / "tests/main/fixtures"});
        platform::SceneManager::setBuildList({"Login", "Home", "Menu", "LineLevel"});
        const auto issues = world.system<platform::SceneManager>().loadSceneNow("LineLevel");
        // The message is built just when the assertion fails, so front() is not called on an empty
        // list.
        ASSERT_TRUE(issues.empty()) << issues.front().message;
        frames(5);
    }
    // Runs even after a failed assertion in SetUp, so the saved values are restored in that case
    // too.
    void TearDown() override {
        platform::AssetPaths::setRoots(savedRoots);
        platform::SceneManager::setBuildList(savedBuildList);
        LineScene::TearDown();
    }
    // Looked up anew on each call, because a reload replaces the line and a kept raw pointer would
    // dangle.
    MainLine* current() const { return world.findComponent<MainLine>(); }
};

TEST_F(LevelFile, LevelDataReachesTheLineByItsFieldNames) {
    MainLine* loaded = current();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mainObjects.Speed, 2);
    EXPECT_EQ(loaded->gUIObjects.LevelInformation.CompareLevelName, "Fixture");
    EXPECT_EQ(loaded->gUIObjects.LevelInformation.MaxDiamondCount, 4);
    EXPECT_TRUE(loaded->isNormalLevel());
    EXPECT_EQ(loaded->mainObjects.Forward, (platform::Vec3{0, 0, 0})) << "set to TurnForward1 at creation";
}

TEST_F(LevelFile, EscapeReloadsTheLevelOnlyWhileRunning) {
    // A Ref turns empty when its object is destroyed, which shows a reload even if the new line
    // were to get the same address.
    platform::Ref<MainLine> first = current();
    frame(key(Key::Escape));
    EXPECT_EQ(first.get(), current()) << "not before the start";

    frame(press());
    frame();
    frame(key(Key::Escape));
    EXPECT_FALSE(first) << "the level was loaded again";
    ASSERT_NE(current(), nullptr);
    EXPECT_FALSE(current()->start);

    platform::Ref<MainLine> second = current();
    frame(press());
    frame();
    frame(key(Key::LeftAlt));
    frame(key(Key::Escape));
    EXPECT_EQ(second.get(), current()) << "not after a crash";
    // The win is forced on the line that has just crashed, so one loaded level covers both end
    // states.
    second->GameOver(true, true, false);
    frame(key(Key::Escape));
    EXPECT_EQ(second.get(), current()) << "not after a win";
}

} // namespace
} // namespace Tessaro::main
