/*
 * Follows the loading page frame by frame, from its fade-in over the old scene, through the
 * percentage and the scene switch, to its removal. The tests activate the page, start a load and
 * step the world, watching the page's texts and alpha alongside the active scene's name. Since the
 * page destroys itself at the end, its references are tested before they are read. Further cases
 * cover a scene that doesn't exist, the choice of tip and background, and which departures end the
 * menu music.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "interfaces/LoadingPage.h"
#include "platform/scene3d/Sprite.h"
#include "platform/scene3d/Texture.h"

namespace {

using corvalis_test::kFrame;
using corvalis_test::ScreenTest;

// Turns "45%" into 45. The text must have digits before the sign, since stoi throws when there is
// nothing to convert.
int percentOf(const std::string& text) {
    EXPECT_TRUE(!text.empty() && text.back() == '%') << "'" << text << "'";
    return std::stoi(text.substr(0, text.size() - 1));
}

TEST_F(ScreenTest, PageCoversTheLoadAndLeavesOnceTheNewSceneIsActive) {
    enterScene("Menu");
    Page page = makePage();
    page.root->setActive(true);
    page.page->StartLoading("Level1");

    // Collects a text when it differs from the last one, so the list holds the steps of the
    // progress and not one entry per frame.
    std::vector<std::string> shown;
    // -1 means not seen yet, and it also keeps the first moment from being overwritten later.
    double switchedAt = -1;
    double percentHundredAt = -1;
    for (double t = kFrame; t < 4.0; t += kFrame) {
        world.step(kFrame);
        // The page may have removed itself during this step, and its parts below would go with it.
        if (!page.root) {
            break;
        }
        if (t < 1.0) {
            EXPECT_EQ(scenes().activeSceneName(), "Menu") << "the page shows for a whole second first";
        }
        // Limited to the time before the switch, because afterwards the page fades out again.
        if (t >= 0.6 && switchedAt < 0) {
            EXPECT_FLOAT_EQ(page.group->alpha, 1.0f) << "faded in by half a second";
        }
        const std::string& text = page.percent->text;
        if (shown.empty() || shown.back() != text) {
            shown.push_back(text);
        }
        if (text == "100%" && percentHundredAt < 0) {
            percentHundredAt = t;
            EXPECT_GE(page.bar->fillAmount(), 1.0f) << "the bar completes in the frame it shows 100%";
        }
        if (switchedAt < 0 && scenes().activeSceneName() == "Level1") {
            switchedAt = t;
            EXPECT_GT(page.group->alpha, 0.9f) << "the page is still up when the new scene arrives";
        }
    }

    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "0%");
    EXPECT_EQ(shown.back(), "100%");
    // Skips the first and last entries, which are checked above. For 0%, 45%, 90%, 100% it looks
    // at 45 and 90: neither passes 90 and neither is below the one before it.
    for (std::size_t i = 1; i + 1 < shown.size(); ++i) {
        EXPECT_LE(percentOf(shown[i]), 90) << "shown before 100%";
        EXPECT_GE(percentOf(shown[i]), percentOf(shown[i - 1]));
    }
    ASSERT_GT(switchedAt, 1.0);
    // Equality is allowed, as the full bar and the new scene may arrive in the same frame.
    EXPECT_GE(switchedAt, percentHundredAt);
    EXPECT_FALSE(page.root) << "the page removes itself";
    EXPECT_EQ(scenes().activeSceneName(), "Level1");
}

TEST_F(ScreenTest, PageFadesOutOverHalfASecondAfterTheSwitch) {
    enterScene("Menu");
    Page page = makePage();
    page.root->setActive(true);
    page.page->StartLoading("Level1");
    while (scenes().activeSceneName() != "Level1" && world.time().time < 4.0) {
        world.step(kFrame);
    }
    ASSERT_EQ(scenes().activeSceneName(), "Level1");
    stepFor(0.25);
    ASSERT_TRUE(page.root);
    EXPECT_GT(page.group->alpha, 0.0f);
    EXPECT_LT(page.group->alpha, 1.0f);
    // Adds up to 0.55 seconds since the switch, just past the half-second fade.
    stepFor(0.3);
    EXPECT_FALSE(page.root);
}

TEST_F(ScreenTest, TipIsInTheDisplayLanguageAndPicksRepeatOnTheSameInputs) {
    platform::Preferences::store().setInt("Language", 2);
    std::vector<Tessaro::interfaces::Tip> tips;
    std::vector<platform::Asset<platform::Sprite>> backgrounds;
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        // The language number matches the position counted from zero, so 2 selects the "en" text.
        tips.push_back({{"zh" + n, "tw" + n, "en" + n, "ja" + n, "x" + n}});
        auto texture = platform::Texture::fromPixels("bg" + n, 1, 1, {0, 0, 0, 255});
        backgrounds.push_back({"bg" + n + ".png", platform::Sprite::whole(texture)});
    }

    // The same frames in two worlds pick the same tip and background.
    auto run = [&](platform::World& w) {
        EXPECT_TRUE(w.system<platform::SceneManager>().loadSceneNow("Menu").empty());
        Page page = makePageIn(w, tips);
        page.page->backgrounds = backgrounds;
        // Both runs must step the same number of frames before and after activation, or the inputs
        // to the pick would differ.
        w.step(kFrame);
        page.root->setActive(true);
        page.page->StartLoading("Level1");
        w.step(kFrame);
        return std::make_pair(page.tip->text, page.background->sprite.path);
    };
    const auto first = run(world);
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    EXPECT_EQ(first.first.rfind("tip: en", 0), 0u) << first.first;
    EXPECT_EQ(first.second.rfind("bg", 0), 0u) << first.second;
    platform::World again;
    EXPECT_EQ(run(again), first);
}

TEST_F(ScreenTest, FailedLoadTakesThePageAwayAndKeepsTheScene) {
    enterScene("Level1");
    Page page = makePage();
    page.root->setActive(true);
    page.page->StartLoading("Nowhere");
    bool showedHundred = false;
    for (int frame = 0; frame < 360 && page.root; ++frame) {
        world.step(kFrame);
        // The percentage text can disappear with the page inside the loop, so it is tested before
        // being read.
        showedHundred = showedHundred || (page.percent && page.percent->text == "100%");
    }
    EXPECT_FALSE(page.root);
    EXPECT_FALSE(showedHundred);
    EXPECT_EQ(scenes().activeSceneName(), "Level1");
    EXPECT_TRUE(logged("no scene named 'Nowhere'"));
}

struct MusicCase {
    const char* from;
    const char* to;
    bool throughStartLoading; // false: the game-over screen's reload runs LoadScene itself
    bool musicKept;
};

class MenuMusicRule : public ScreenTest, public testing::WithParamInterface<MusicCase> {};

TEST_P(MenuMusicRule, PreviewMusicStopsOnlyWhenLeavingALevelOrTheChallenge) {
    const MusicCase& c = GetParam();
    enterScene(c.from);
    const platform::Ref<platform::GameObject> music = &makeMenuMusic();
    Page page = makePage();
    page.root->setActive(true);
    if (c.throughStartLoading) {
        page.page->StartLoading(c.to);
    } else {
        page.page->startRoutine(page.page->LoadScene(c.to));
    }
    world.step(kFrame);
    // Checked after a single frame, while the old scene is still active: the music's fate is
    // settled at the start, not by the scene change.
    EXPECT_EQ(static_cast<bool>(music), c.musicKept) << "before the load starts";
    // When a level reloads itself the name never changes, so this case runs until the four-second
    // limit instead of stopping at the switch.
    while (scenes().activeSceneName() == c.from && world.time().time < 4.0) {
        world.step(kFrame);
    }
    EXPECT_EQ(world.findObject("MenuAudioSource") != nullptr, c.musicKept) << "in the new scene";
}

// The scene being left decides: Menu, Login and Home keep the music, Level1 and Challenge end it.
// The last row leaves Level1 too but keeps it, because it runs LoadScene without StartLoading.
INSTANTIATE_TEST_SUITE_P(
    Scenes, MenuMusicRule,
    testing::Values(MusicCase{"Menu", "Level1", true, true}, MusicCase{"Level1", "Menu", true, false},
                    MusicCase{"Challenge", "Menu", true, false}, MusicCase{"Login", "Home", true, true},
                    MusicCase{"Home", "Menu", true, true}, MusicCase{"Level1", "Level1", false, true}),
    [](const testing::TestParamInfo<MusicCase>& info) {
        return std::string(info.param.from) + (info.param.throughStartLoading ? "To" : "Reloads") +
               info.param.to;
    });

} // namespace
