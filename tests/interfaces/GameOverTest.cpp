/*
 * Checks the end-of-run panel in two settings: built by hand beside a bare line, and inside a
 * complete level driven by taps. In the first, a test makes the line, hangs the panel on it, sets
 * the run's counters, activates the panel and steps the world, then reads the texts, crowns and
 * badge that result. The line's counters and the stored preferences are the inputs, so both must
 * be in place before the step that is checked. The button tests go on through the loading page
 * until another scene, or a fresh copy of the same one, has replaced the level.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "interfaces/GameOver.h"
#include "main/MainLine.h"
#include "platform/scene3d/Texture.h"
#include "platform/ui/RawImage.h"

namespace {

using corvalis_test::kFrame;
using corvalis_test::ScreenTest;
using Tessaro::interfaces::GameOver;
using Tessaro::main::MainLine;

// The pixels are the same white dot for every name; the crown checks tell textures apart by their
// resource, not by their look.
platform::Asset<platform::Texture> texture(const std::string& name) {
    return {name + ".png", platform::Texture::fromPixels(name, 1, 1, {255, 255, 255, 255})};
}

enum class CrownSet { Hidden, Normal, Perfect };

class GameOverTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A static flag outlives a test, so it is reset here to keep results independent of the
        // order in which tests run.
        GameOver::IsPerfect = false;
        enterScene("Level1");
    }

    // A level's line holding only its level data and run counters: its own frame tick stays
    // out of the way unless ENABLED.
    MainLine& makeLine(bool normalLevel, bool hasCrown, bool enabled = false) {
        auto& object = world.createObject("Line");
        // Kept inactive until the level data is filled in and the enabled state is set, so that
        // activation finds both ready.
        object.setActive(false);
        auto& line = object.addComponent<MainLine>();
        // This name is also the front part of the preference key "Lv1Perfect_HasCrown" that the
        // tests below write.
        line.gUIObjects.LevelInformation.CompareLevelName = "Lv1";
        line.gUIObjects.LevelInformation.HasCrown = hasCrown;
        line.gUIObjects.LevelInformation.MaxDiamondCount = 10;
        // Having a start page is what marks a normal level here. Without one, the panel's way back
        // leads to "Challenge" instead of "Menu".
        if (normalLevel) {
            line.gUIObjects.StartPage = &world.createObject("StartPage");
        }
        line.setEnabled(enabled);
        object.setActive(true);
        lineObject = &object;
        return line;
    }

    // The panel as a level lays it out, inactive until the line shows it.
    GameOver& makePanel(MainLine& line) {
        auto& root = world.createObject("GameOver");
        root.setActive(false);
        root.addComponent<platform::CanvasGroup>();
        // A null parent means the panel's root; only the diamond text passes a different one.
        auto child = [&](const std::string& name, platform::GameObject* parent) -> platform::GameObject& {
            return world.createObject(name, parent ? parent : &root);
        };
        auto& over = root.addComponent<GameOver>();
        over.LevelNameText = &child("LevelName", nullptr).addComponent<platform::Text>();
        over.PercentageText = &child("Percentage", nullptr).addComponent<platform::Text>();
        diamondGroup = &child("DiamondGroup", nullptr);
        // Starts hidden, so finding it active later proves that the panel switched it on.
        diamondGroup->setActive(false);
        over.DiamondText = &child("Diamonds", diamondGroup.get()).addComponent<platform::Text>();
        // The order matters for the names made below: crowns 0 to 2 are the normal set, 3 to 5 the
        // perfect set.
        std::array<platform::Ref<platform::RawImage>*, 6> crowns{&over.NormalCrown1,  &over.NormalCrown2,
                                                                 &over.NormalCrown3,  &over.PerfectCrown1,
                                                                 &over.PerfectCrown2, &over.PerfectCrown3};
        for (std::size_t i = 0; i < crowns.size(); ++i) {
            *crowns[i] = &child("Crown" + std::to_string(i), nullptr).addComponent<platform::RawImage>();
        }
        over.PerfectImage = &child("Perfect", nullptr).addComponent<platform::Image>();
        over.NormalCrown = normalLit;
        over.NormalCrown_Grey = normalGrey;
        over.PerfectCrown = perfectLit;
        over.PerfectCrown_Grey = perfectGrey;
        line.gUIObjects.GameOverInterface = &over;
        return over;
    }

    static std::array<platform::RawImage*, 3> normalSet(const GameOver& over) {
        return {over.NormalCrown1.get(), over.NormalCrown2.get(), over.NormalCrown3.get()};
    }
    static std::array<platform::RawImage*, 3> perfectSet(const GameOver& over) {
        return {over.PerfectCrown1.get(), over.PerfectCrown2.get(), over.PerfectCrown3.get()};
    }

    // ALL and ANY agree only when the three crowns share one state. With shown, hidden, shown, ALL
    // ends false and ANY true, so the check fails and the result is false.
    static bool setShown(const std::array<platform::RawImage*, 3>& set) {
        bool all = true;
        bool any = false;
        for (auto* crown : set) {
            all = all && crown->gameObject().activeSelf();
            any = any || crown->gameObject().activeSelf();
        }
        EXPECT_EQ(all, any) << "a crown set shows or hides whole";
        return all;
    }

    // Both sets showing together is a failure; neither showing is a valid result and reads as
    // Hidden.
    static CrownSet shownSet(const GameOver& over) {
        const bool normal = setShown(normalSet(over));
        const bool perfect = setShown(perfectSet(over));
        EXPECT_FALSE(normal && perfect);
        return perfect ? CrownSet::Perfect : (normal ? CrownSet::Normal : CrownSet::Hidden);
    }

    // Counts lit crowns and requires them to form an unbroken run from the first. For lit, grey,
    // lit, the grey one sets litFirst to false, so the third crown fails the order check although
    // the count still reaches 2. A texture that is neither LIT nor GREY fails too.
    static int litCount(const std::array<platform::RawImage*, 3>& set,
                        const platform::Asset<platform::Texture>& lit,
                        const platform::Asset<platform::Texture>& grey) {
        int count = 0;
        bool litFirst = true;
        for (auto* crown : set) {
            const bool isLit = crown->texture.resource == lit.resource;
            EXPECT_TRUE(isLit || crown->texture.resource == grey.resource);
            EXPECT_TRUE(litFirst || !isLit) << "lit crowns come first";
            litFirst = isLit;
            count += isLit ? 1 : 0;
        }
        return count;
    }

    const platform::Asset<platform::Texture> normalLit = texture("normal");
    const platform::Asset<platform::Texture> normalGrey = texture("normal-grey");
    const platform::Asset<platform::Texture> perfectLit = texture("perfect");
    const platform::Asset<platform::Texture> perfectGrey = texture("perfect-grey");
    // These references test false once their object is destroyed, which is how the button tests
    // see that the level is gone.
    platform::Ref<platform::GameObject> lineObject;
    platform::Ref<platform::GameObject> diamondGroup;
};

struct RunCase {
    const char* name;
    bool hasCrown;
    int storedPerfect; // -1: never stored
    int percentage;
    int diamonds;
    int crowns;
    CrownSet set;
    // Compared just for a set that is shown; with Hidden the value is ignored.
    int lit;
    bool badge;
};

class GameOverRun : public GameOverTest, public testing::WithParamInterface<RunCase> {};

TEST_P(GameOverRun, ShowsTheRunsCrownSetBadgeAndCounts) {
    const RunCase& c = GetParam();
    // A negative value leaves the key unwritten, so the panel's handling of a missing record is
    // covered as well as a stored 0.
    if (c.storedPerfect >= 0) {
        platform::Preferences::store().setInt("Lv1Perfect_HasCrown", c.storedPerfect);
    }
    MainLine& line = makeLine(true, c.hasCrown);
    GameOver& over = makePanel(line);
    line.Percentage = c.percentage;
    line.DiamondCount = c.diamonds;
    line.CrownCount = c.crowns;

    // Activated after the counters are set, so the panel's first frame already works on the final
    // numbers.
    over.gameObject().setActive(true);
    world.step(kFrame);

    EXPECT_EQ(shownSet(over), c.set);
    if (c.set == CrownSet::Normal) {
        EXPECT_EQ(litCount(normalSet(over), normalLit, normalGrey), c.lit);
    } else if (c.set == CrownSet::Perfect) {
        EXPECT_EQ(litCount(perfectSet(over), perfectLit, perfectGrey), c.lit);
    }
    EXPECT_EQ(over.PerfectImage->gameObject().activeSelf(), c.badge);
    EXPECT_EQ(over.PercentageText->text, std::to_string(c.percentage) + "%");
    EXPECT_EQ(over.DiamondText->text, std::to_string(c.diamonds) + "/10");
    EXPECT_TRUE(diamondGroup->activeSelf());
}

// The stored record picks the set, while this run's numbers light the crowns and decide the badge.
// So one crown at 40% still uses the perfect set after a stored 1, and a full run with a stored 0
// earns the badge over normal crowns. The badge needs 100% and 10 of 10 diamonds, plus the crowns
// where the level has them: 9 diamonds lose it, and a crown count of 5 lights three and keeps it.
INSTANTIATE_TEST_SUITE_P(
    Runs, GameOverRun,
    testing::Values(
        RunCase{"PerfectWin", true, 1, 100, 10, 3, CrownSet::Perfect, 3, true},
        RunCase{"CrashAt57", true, -1, 57, 7, 0, CrownSet::Normal, 0, false},
        RunCase{"NoCrownLevelNeedsOnlyPercentAndDiamonds", false, -1, 100, 10, 0, CrownSet::Hidden, 0, true},
        RunCase{"NoCrownLevelShortOfDiamonds", false, -1, 100, 9, 0, CrownSet::Hidden, 0, false},
        RunCase{"PerfectedEarlierOneCrownNow", true, 1, 40, 3, 1, CrownSet::Perfect, 1, false},
        RunCase{"AllCrownsOneDiamondShort", true, 0, 100, 9, 3, CrownSet::Normal, 3, false},
        RunCase{"CrownCountAboveThreeLightsThree", true, 0, 100, 10, 5, CrownSet::Normal, 3, true}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST_F(GameOverTest, PerfectRecordOtherThanZeroOrOneKeepsTheLastReading) {
    MainLine& line = makeLine(true, true);
    GameOver& over = makePanel(line);
    over.gameObject().setActive(true);
    // The sequence matters: 2 follows 1 and 7 follows 0, so an unknown value is seen to hold
    // either set, not to fall back to one of them.
    for (auto [stored, set] : {std::pair{1, CrownSet::Perfect},
                               {2, CrownSet::Perfect},
                               {0, CrownSet::Normal},
                               {7, CrownSet::Normal}}) {
        platform::Preferences::store().setInt("Lv1Perfect_HasCrown", stored);
        world.step(kFrame);
        EXPECT_EQ(shownSet(over), set) << "stored " << stored;
    }
}

TEST_F(GameOverTest, LevelNameFollowsTheLanguageEveryFrame) {
    MainLine& line = makeLine(true, true);
    GameOver& over = makePanel(line);
    over.gameObject().setActive(true);
    world.step(kFrame);
    EXPECT_EQ(over.LevelNameText->text, "关卡名称");
    // The panel stays active throughout, so the new name has to come from its per-frame work and
    // not from being shown again.
    platform::Preferences::store().setInt("Language", 2);
    world.step(kFrame);
    EXPECT_EQ(over.LevelNameText->text, "LevelName");
    platform::Preferences::store().setInt("Language", 3);
    world.step(kFrame);
    EXPECT_EQ(over.LevelNameText->text, "レベル名");
}

TEST_F(GameOverTest, CrashWithoutRevivalShowsThePanelFadingInOverOneSecond) {
    MainLine& line = makeLine(true, true, true);
    GameOver& over = makePanel(line);
    world.step(kFrame);
    line.Percentage = 57;
    line.DiamondCount = 7;

    line.GameOver(false, true, false);
    world.step(kFrame);
    ASSERT_TRUE(over.gameObject().activeSelf());
    auto* group = over.getComponent<platform::CanvasGroup>();
    EXPECT_LT(group->alpha, 0.1f);
    EXPECT_EQ(over.PercentageText->text, "57%");
    stepFor(0.5);
    EXPECT_GT(group->alpha, 0.1f);
    EXPECT_LT(group->alpha, 1.0f);
    // With the first frame and the half second before, this passes the one-second mark, so the
    // fade must have finished.
    stepFor(0.55);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_EQ(over.DiamondText->text, "7/10");
    EXPECT_FALSE(over.PerfectImage->gameObject().activeSelf());
}

TEST_F(GameOverTest, PerfectWinShowsThreeLitPerfectCrownsOnTheFirstFrame) {
    MainLine& line = makeLine(true, true, true);
    GameOver& over = makePanel(line);
    world.step(kFrame);
    line.Percentage = 100;
    line.DiamondCount = 10;
    line.CrownCount = 3;

    // The test writes no perfect record itself, yet expects the perfect set on the next frame, so
    // the win has to count before the panel first chooses.
    line.GameOver(true, true, false);
    world.step(kFrame);
    ASSERT_TRUE(over.gameObject().activeSelf());
    EXPECT_EQ(shownSet(over), CrownSet::Perfect);
    EXPECT_EQ(litCount(perfectSet(over), perfectLit, perfectGrey), 3);
    EXPECT_TRUE(over.PerfectImage->gameObject().activeSelf());
}

struct ButtonCase {
    const char* name;
    bool normalLevel;
    bool reload;
    const char* scene;
    bool musicKept;
};

class GameOverButton : public GameOverTest, public testing::WithParamInterface<ButtonCase> {};

TEST_P(GameOverButton, LeavesThroughTheLoadingPage) {
    const ButtonCase& c = GetParam();
    // Held as a reference, not a plain pointer, so it can still be tested after the music object
    // is destroyed.
    const platform::Ref<platform::GameObject> music = &makeMenuMusic();
    MainLine& line = makeLine(c.normalLevel, true);
    GameOver& over = makePanel(line);
    Page page = makePage();
    over.loadingPage = page.page.get();
    over.gameObject().setActive(true);
    world.step(kFrame);

    if (c.reload) {
        over.ReloadLevel();
    } else {
        over.BackToMenu();
    }
    // Checked before any step: the button itself must switch the page on.
    EXPECT_TRUE(page.root->activeSelf());
    stepFor(0.5);
    EXPECT_EQ(scenes().activeSceneName(), "Level1") << "the page covers the first second";
    EXPECT_TRUE(lineObject);
    // Three seconds in all leave room for the page's first second, the load and the half-second
    // fade-out before the page is expected gone.
    stepFor(2.5);

    EXPECT_EQ(scenes().activeSceneName(), c.scene);
    // For the retry case the scene name is "Level1" before and after, so the vanished line is what
    // proves a real reload.
    EXPECT_FALSE(lineObject) << "the level's objects went with the old scene";
    EXPECT_FALSE(page.root) << "the page removed itself";
    EXPECT_EQ(static_cast<bool>(music), c.musicKept);
}

// Going back drops the menu music, whereas a retry keeps it although it also leaves a level.
INSTANTIATE_TEST_SUITE_P(
    Buttons, GameOverButton,
    testing::Values(ButtonCase{"MenuFromNormalLevel", true, false, "Menu", false},
                    ButtonCase{"ChallengeFromChallengeLevel", false, false, "Challenge", false},
                    ButtonCase{"RetryReloadsTheLevel", true, true, "Level1", true}),
    [](const testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

struct PanelButton {
    const char* name;
    float screenX; // of its centre on the 1280x720 headless screen
    const char* scene;
};

// A level laid out as the level generator writes it: the panel is kept transparent for the
// crash's fade, and its buttons are reached by pointer presses on the screen.
class WinPanel : public ScreenTest, public testing::WithParamInterface<PanelButton> {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Extends a copy, leaving the shared list as it is. The level must be in the build list
        // for both the first entry and the retry.
        std::vector<std::string> scenesWithLevel = kScenes;
        scenesWithLevel.push_back("WinLevel");
        platform::SceneManager::setBuildList(scenesWithLevel);
        enterScene("WinLevel");
    }

    static platform::InputFrame tapAt(float x, float y) {
        platform::InputFrame frame;
        // Press and release fall in the same frame, which makes a whole tap out of one step.
        frame.pointerPressed = frame.pointerReleased = true;
        frame.pointerX = x;
        frame.pointerY = y;
        frame.pointerHasPosition = true;
        return frame;
    }
};

TEST_P(WinPanel, ShowsAtOnceAndItsButtonsLoadTheirScenes) {
    const PanelButton& c = GetParam();
    world.step(kFrame);
    // Starts the run with a tap high on the screen, well away from the buttons at y = 613.
    world.step(kFrame, tapAt(640, 100));
    const platform::Ref<MainLine> line = world.findComponent<MainLine>();
    ASSERT_TRUE(line && line->start);
    // The cap of 240 frames turns a level that is never won into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 240 && !line->Win; ++i) {
        world.step(kFrame);
    }
    ASSERT_TRUE(line->Win) << "the line runs into the ending";

    // A plain reference into the level, so it mustn't be used after the button below has unloaded
    // that scene.
    const platform::GameObject& panel = line->gUIObjects.GameOverInterface->gameObject();
    EXPECT_TRUE(panel.activeInHierarchy());
    EXPECT_EQ(platform::CanvasGroup::effectiveAlpha(panel), 1.0f) << "no fade at a win";
    // A fade like the crash's would be partway through by now, so a second reading of 1 rules out
    // one that starts late.
    stepFor(0.5);
    EXPECT_EQ(platform::CanvasGroup::effectiveAlpha(panel), 1.0f);

    // The 1920x1080 canvas shrinks by 2/3 on this screen: 220 becomes about 147, giving 640 - 147
    // = 493 and 640 + 147 = 787, and 380 below the centre becomes 360 + 253 = 613.
    world.step(kFrame, tapAt(c.screenX, 613));
    stepFor(3.0);
    EXPECT_EQ(scenes().activeSceneName(), c.scene);
    EXPECT_FALSE(line) << "the won level went";
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, WinPanel,
    // At (-220, -380) and (220, -380) of the 1920x1080 canvas.
    testing::Values(PanelButton{"Menu", 493, "Menu"}, PanelButton{"Retry", 787, "WinLevel"}),
    [](const testing::TestParamInfo<PanelButton>& info) { return std::string(info.param.name); });

} // namespace
