/*
 * Exercises the smaller parts of the menu one at a time: skin buttons, achievement entries,
 * deleting data, quitting, links and spectrum bars. A part is made on an inactive object, given
 * its fields and then activated, because several of them decide on activation what to show.
 * Results are read from the preferences, the credential store, the application and the objects
 * themselves. The fixture replaces the process-wide credential store for each test and resets the
 * quality level afterwards, so one test's changes do not reach the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "TempFolder.h"
#include "interfaces/ChangeSkin.h"
#include "main/MainLine.h"
#include "main/PlayerRecords.h"
#include "menu/AchievementManager.h"
#include "menu/AudioVisualization.h"
#include "menu/DeleteData.h"
#include "menu/LevelMenu.h"
#include "menu/Open_url.h"
#include "menu/QuitGame.h"
#include "platform/core/Application.h"
#include "platform/credentials/MemoryCredentialStore.h"
#include "platform/scene3d/QualitySettings.h"
#include "platform/ui/RectTransform.h"

namespace {

using corvalis_test::kFrame;
using corvalis_test::ScreenTest;
using Tessaro::interfaces::ChangeSkin;
using Tessaro::main::PlayerRecords;
using Tessaro::menu::AchievementManager;

// Looked up on every call and not kept, because the quit test installs a different store halfway
// through.
platform::PreferenceStore& prefs() { return platform::Preferences::store(); }

class MenuPartsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        auto memory = std::make_unique<platform::MemoryCredentialStore>();
        // The pointer is taken before ownership moves to PlayerRecords. It lets tests look into
        // the store and is valid until TearDown installs another.
        credentials = memory.get();
        PlayerRecords::installCredentials(std::move(memory));
        enterScene("Menu");
    }
    void TearDown() override {
        PlayerRecords::installCredentials(nullptr);
        // The quality level is global and deleting the data raises it to 2, so it is put back
        // here.
        platform::QualitySettings::setLevel(0);
        ScreenTest::TearDown();
    }

    // Returns the component on an inactive object; the caller sets the fields and then has to
    // activate it.
    template <class T>
    T& make(const std::string& name) {
        auto& object = world.createObject(name);
        object.setActive(false);
        return object.addComponent<T>();
    }

    std::vector<platform::Ref<platform::GameObject>> skins(int count) {
        std::vector<platform::Ref<platform::GameObject>> made;
        for (int i = 0; i < count; ++i) {
            made.emplace_back(&world.createObject("Skin" + std::to_string(i)));
        }
        return made;
    }

    // Each call builds a new button. The id is set before activation because the button decides
    // then whether it stays visible, so the one returned may already be switched off.
    ChangeSkin& skinButton(int id) {
        auto& button = make<ChangeSkin>("SkinButton" + std::to_string(id));
        button.ThisLineId = id;
        button.gameObject().setActive(true);
        return button;
    }

    platform::MemoryCredentialStore* credentials = nullptr;
};

TEST_F(MenuPartsTest, TheJadeRabbitsButtonIsThereOnlyOnceTheSkinIsClaimed) {
    EXPECT_FALSE(skinButton(5).gameObject().activeSelf());
    EXPECT_TRUE(skinButton(4).gameObject().activeSelf());
    // The claim is stored after the first button was built, so a fresh one is needed to see its
    // effect.
    prefs().setInt("gotJadeRabbit", 1);
    EXPECT_TRUE(skinButton(5).gameObject().activeSelf());
}

TEST_F(MenuPartsTest, ASkinButtonSwitchesTheMenuPreviewOrTheLinesSkin) {
    auto& menu = make<Tessaro::menu::LevelMenu>("Menu");
    menu.PreviewSkins = skins(3);
    menu.gameObject().setActive(true);
    skinButton(2).Click();
    EXPECT_EQ(prefs().getInt("Line"), 2);
    EXPECT_FALSE(menu.PreviewSkins[0]->activeSelf());
    EXPECT_TRUE(menu.PreviewSkins[2]->activeSelf());
    // The menu has to be gone before the second half, where the same kind of button must reach the
    // line's skins instead.
    world.destroy(menu.gameObject());
    world.step(kFrame);

    auto& line = make<Tessaro::main::MainLine>("Line");
    // Only the skin system is wanted here, so the line itself is kept from running.
    line.setEnabled(false);
    line.skinSystem.Lines = skins(3);
    line.gameObject().setActive(true);
    skinButton(1).Click();
    EXPECT_EQ(prefs().getInt("Line"), 1);
    EXPECT_TRUE(line.skinSystem.Lines[1]->activeSelf());
    // Skin 2 was the stored choice from the first half, so this also shows that the line moved
    // away from it.
    EXPECT_FALSE(line.skinSystem.Lines[2]->activeSelf());
}

TEST_F(MenuPartsTest, AnAchievementShowsItsTextsAndColoursOnceGot) {
    auto entry = [&](bool hidden) -> AchievementManager& {
        auto& made = make<AchievementManager>("Entry");
        made.isHide = hidden;
        // The stored flag is this name with "Achievement_" in front, as set further down.
        made.keyName = "ShowcaseEnd";
        made.achievementNames = {"终点", "終點", "The end", "ゴール", "到头了"};
        made.objectNames = {"a", "b", "Finish the showcase", "d", "e"};
        made.icon = &world.createObject("Icon").addComponent<platform::Image>();
        made.background = &world.createObject("Background").addComponent<platform::Image>();
        made.achievementText = &world.createObject("Name").addComponent<platform::Text>();
        made.objectText = &world.createObject("Detail").addComponent<platform::Text>();
        // All four colours differ, so a mix-up of icon and background or of got and not got would
        // be noticed.
        made.iconColorAchieve = {1, 0.8f, 0, 1};
        made.iconColorDefault = {1, 1, 1, 0.25f};
        made.backgroundColorAchieve = {0, 0, 1, 1};
        made.backgroundColorDefault = {0, 0, 0, 1};
        made.gameObject().setActive(true);
        return made;
    };
    prefs().setInt("Language", 2);
    // Both entries share one key; isHide is the sole difference. While the achievement is missing
    // it replaces the texts with question marks but leaves the colours alone.
    AchievementManager& hidden = entry(true);
    AchievementManager& shown = entry(false);
    world.step(kFrame);
    EXPECT_EQ(hidden.achievementText->text, "???");
    EXPECT_EQ(hidden.objectText->text, "???");
    EXPECT_EQ(shown.achievementText->text, "The end");
    EXPECT_EQ(shown.icon->color, (platform::Color{1, 1, 1, 0.25f}));

    prefs().setInt("Achievement_ShowcaseEnd", 1);
    world.step(kFrame);
    EXPECT_EQ(hidden.objectText->text, "Finish the showcase");
    EXPECT_EQ(hidden.icon->color, (platform::Color{1, 1, 1, 0.25f})) << "colours are set when the entry is built";
    // No frame is stepped after this, so the colours must come from the activation itself.
    AchievementManager& rebuilt = entry(true);
    EXPECT_EQ(rebuilt.icon->color, (platform::Color{1, 0.8f, 0, 1}));
    EXPECT_EQ(rebuilt.background->color, (platform::Color{0, 0, 1, 1}));
}

TEST_F(MenuPartsTest, DeleteAllLeavesAFirstStartAtQualityTwo) {
    prefs().setInt("DemoPercentage", 80);
    prefs().setInt("2024Mid-Autumn_mooncake_count", 5);
    prefs().setText("AccountEmail", "someone@example.org");
    // Passwords are kept in the credential store and not in the preferences, so deleting has to
    // clear two places.
    PlayerRecords().writeCredential("GAS_PASSWORD", "secret");
    PlayerRecords().writeCredential("LastLoginPassword", "secret");
    auto& button = make<DeleteData>("Delete");
    button.gameObject().setActive(true);
    button.Delete();
    // The quality level is the single entry left; the progress, the event count and the account
    // address are gone.
    EXPECT_EQ(prefs().entries().size(), 1u);
    EXPECT_EQ(prefs().getInt("DisplayQualityLevel"), 2);
    EXPECT_EQ(platform::QualitySettings::level(), 2);
    EXPECT_FALSE(credentials->read("GAS_PASSWORD"));
    EXPECT_FALSE(credentials->read("LastLoginPassword"));
}

TEST_F(MenuPartsTest, QuitSavesFirstThenAsksTheApplicationToEnd) {
    // A store that saves only when told, as a short run's does.
    corvalis_test::TempFolder folder{"corvalis-quit"};
    // Without a flush nothing reaches the disk, so the value found there at the end must have been
    // saved by Quit.
    platform::Preferences::install(std::make_unique<platform::PreferenceStore>(folder.path(), platform::SavePolicy::OnFlush));
    prefs().setInt("Language", 3);
    // A second store on the same folder sees just what is on the disk, and the 0 shows that the
    // language is not there yet.
    EXPECT_EQ(platform::PreferenceStore(folder.path()).getInt("Language"), 0);
    auto& quit = make<QuitGame>("Quit");
    quit.gameObject().setActive(true);
    EXPECT_FALSE(world.system<platform::Application>().quitRequested());
    quit.Quit();
    EXPECT_TRUE(world.system<platform::Application>().quitRequested());
    EXPECT_TRUE(logged("application: quit requested"));
    // What a new launch reads from the disk.
    EXPECT_EQ(platform::PreferenceStore(folder.path()).getInt("Language"), 3);
}

TEST_F(MenuPartsTest, ALinkButtonReachesTheSystemsBrowser) {
    std::vector<std::string> opened;
    // The opener records the address and reports success, so no browser is started. It refers to
    // the local list, which is why all clicks stay within this test.
    world.system<platform::Application>().setLinkOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    auto& link = make<Open_url>("Link");
    link.gameObject().setActive(true);
    EXPECT_EQ(link.URL, "https://");
    link.click();
    link.URL = "https://example.org/video";
    link.click();
    // The first click, with the default address and no host in it, must not appear here.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/video"}));
}

TEST_F(MenuPartsTest, SpectrumBarsKeepTheirSizesWithoutASource) {
    auto& bars = make<AudioVisualization>("Bars");
    auto& bar = world.createObject("Bar").addComponent<platform::RectTransform>();
    // Both numbers differ from the 20 and 5 the component works towards, so any change would show.
    bar.sizeDelta = {30, 77};
    bars.cubes = {&bar};
    bars.gameObject().setActive(true);
    world.step(kFrame);
    EXPECT_EQ(bar.sizeDelta.x, 30);
    EXPECT_EQ(bar.sizeDelta.y, 77);

    // Silence: every bar sinks a tenth of the way to the least height each frame.
    auto& source = world.createObject("Music").addComponent<platform::AudioSource>();
    bars.audioSource = &source;
    bars.dataLen = 64;
    world.step(kFrame);
    // The height goes from 77 by (5 - 77) * 0.1 = -7.2 to 69.8, while the width jumps to 20 at
    // once.
    EXPECT_FLOAT_EQ(bar.sizeDelta.y, 77 + (5 - 77) * 0.1f);
    EXPECT_FLOAT_EQ(bar.sizeDelta.x, 20);
}

} // namespace
