/*
 * Builds a LevelMenu with its buttons, texts, camera and music in a test world, then checks what
 * it shows, how far it can be moved and what starting a level leaves playing. Values meant for the
 * first display go into the preferences before makeMenu, because the menu starts when makeMenu
 * activates its root. After that a test changes the level through SetLevelID or MoveLR and steps
 * the world until the fog transition is over, since texts and fog lag behind NowLevelId. The
 * preference store is the shared state: the menu reads its records there and writes the level last
 * shown back to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "menu/LevelMenu.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/RenderSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"

namespace {

using corvalis_test::kFrame;
using corvalis_test::ScreenTest;
using Tessaro::menu::LevelMenu;
using Tessaro::menu::SetLevel;

platform::PreferenceStore& prefs() { return platform::Preferences::store(); }

// Ten seconds of silence, so the preview music has something to play.
platform::Asset<platform::AudioClip> previewMusic() {
    // Samples of both channels share one buffer, hence 2 channels times 10 seconds times the rate.
    const std::vector<float> silence(2 * 10 * platform::kOutputRate, 0.0f);
    auto clip = platform::AudioClip::fromFloat("preview", silence, 2, platform::kOutputRate);
    // A braced list is evaluated from left to right, so the name is read before the clip is moved
    // away.
    return {clip->name(), std::move(clip)};
}

// One number sets a level's look, so a wrong level shows up in several values at once: a fogEnd of
// 80 gives a model at x 8000, a red of 0.8 and a fog start of 20.
SetLevel level(const std::string& key, const std::string& scene, float fogEnd, bool hasCrown = true) {
    SetLevel made;
    made.PreviewMusic = previewMusic();
    made.CompareLevelName = key;
    made.SceneName = scene;
    // One text for each language slot; the suffix tells which slot the menu picked.
    made.LevelName = {key + "-zh", key + "-tw", key + "-en", key + "-ja", key + "-x"};
    made.MusicInfo = "music of " + key;
    made.LevelVideoLink = "https://example.org/" + key;
    made.ModelPosition = {100.0f * fogEnd, 0, 0};
    made.BackgroundColor = {fogEnd / 100, 0, 0, 1};
    made.FogStart = fogEnd / 4;
    made.FogEnd = fogEnd;
    made.hasCrown = hasCrown;
    return made;
}

// The menu scene as it is laid out: two levels and a closed last entry, the arrows in
// their groups, the preview button, camera, models, music, nine crown images, two skins.
class LevelMenuTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        enterScene("Menu");
    }

    // opacity() reads the alpha of the CanvasGroup on the same object, so a button made here has
    // to carry one.
    platform::Button& button(const std::string& name) {
        auto& object = world.createObject(name);
        object.addComponent<platform::CanvasGroup>();
        return object.addComponent<platform::Button>();
    }

    LevelMenu& makeMenu() {
        auto& root = world.createObject("Canvas");
        // Kept inactive while the references are filled in, so the menu does not start with half
        // of them empty.
        root.setActive(false);
        auto& menu = root.addComponent<LevelMenu>();
        auto text = [&](const char* name) { return &world.createObject(name, &root).addComponent<platform::Text>(); };
        menu.LevelNameText = text("Name");
        menu.DiamondCountText = text("Diamonds");
        menu.PerText = text("Percentage");
        menu.MusicText = text("Music");
        menu.LeftButton = &button("Left");
        menu.RightButton = &button("Right");
        menu.BackgroundButton = &button("Preview");
        menu.MainCamera = &world.createObject("Camera").addComponent<platform::Camera>();
        menu.skinPreviewMat = std::make_shared<platform::Material>();
        auto& music = makeMenuMusic();
        menu.MainSource = &music.addComponent<platform::AudioSource>();
        menu.loadingPage = makePage().page.get();
        menu.LevelModels = &world.createObject("LevelModels");
        // Three groups of three in a fixed order: indices 0 to 2 are the slots, 3 to 5 the crowns,
        // 6 to 8 the marks for a perfect run.
        for (int i = 0; i < 9; ++i) {
            menu.SetCrownImages.emplace_back(&world.createObject("Crown", &root).addComponent<platform::Image>());
        }
        for (int i = 0; i < 3; ++i) {
            menu.PreviewSkins.emplace_back(&world.createObject("Skin" + std::to_string(i)));
        }
        // The last entry stands for a closed level: it has no scene name and no crowns. Tests
        // count on these positions, 0 to 2.
        menu.SetLevels = {level("Lv1", "Level1", 80), level("Lv2", "Level2", 60), level("Soon", "", 40, false)};
        for (SetLevel& entry : menu.SetLevels) {
            entry.NameText = &world.createObject("Entry " + entry.CompareLevelName).addComponent<platform::Text>();
        }
        menu.SetLevels[1].LineColor = {0, 0, 1, 1};
        // The menu starts here and reads the stored level and records, so all its fields must be
        // set by now.
        root.setActive(true);
        return menu;
    }

    static float opacity(const platform::Button& button) {
        return button.gameObject().getComponent<platform::CanvasGroup>()->alpha;
    }

    // Returns the alphas in image order, so one comparison covers all three groups of crown
    // images.
    static std::vector<float> crownAlphas(const LevelMenu& menu) {
        std::vector<float> alphas;
        for (const auto& image : menu.SetCrownImages) {
            alphas.push_back(image->color.a);
        }
        return alphas;
    }
};

// Lv1's records are stored before the menu starts and Lv2's while it is already running, so the
// second half passes only if the menu reads the store again when the level changes.
TEST_F(LevelMenuTest, TheShownLevelsRecordsAreReadAfreshOnEveryChange) {
    prefs().setInt("Lv1Percentage", 57);
    prefs().setInt("Lv1DiamondCount", 7);
    prefs().setInt("Lv1CrownCount", 2);
    prefs().setInt("Line", 1);
    LevelMenu& menu = makeMenu();
    EXPECT_EQ(menu.NowLevelId, 0);
    EXPECT_EQ(menu.PerText->text, "57%");
    EXPECT_EQ(menu.DiamondCountText->text, "7/10");
    EXPECT_EQ(menu.LevelNameText->text, "Lv1-zh");
    EXPECT_EQ(menu.MusicText->text, "music of Lv1");
    EXPECT_EQ(menu.SetLevels[2].NameText->text, "Soon-zh");
    // Two crowns got, never perfect: the slots, two crowns, no marks.
    EXPECT_EQ(crownAlphas(menu), (std::vector<float>{1, 1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_FALSE(menu.PreviewSkins[0]->activeSelf());
    EXPECT_TRUE(menu.PreviewSkins[1]->activeSelf());
    EXPECT_EQ(menu.MainCamera->farClipPlane, 80);
    // The fog start is a quarter of the fog end: 80 / 4 = 20.
    EXPECT_EQ(platform::renderSettings(world).fog.start, 20);
    EXPECT_TRUE(menu.MainSource->isPlaying());

    // A record got elsewhere shows the next time the level is shown.
    prefs().setInt("Lv2Percentage", 100);
    prefs().setInt("Lv2CrownCount", 3);
    prefs().setInt("Lv2Perfect_HasCrown", 1);
    // False moves right, from 0 to 1; true moves left.
    menu.MoveLR(false);
    // Three moments of one transition are checked: at 0.9 s the fog is nearly shut over the old
    // texts, at 1.1 s the new texts are in, and at 1.7 s the fog has opened to Lv2's 60.
    stepFor(0.9);
    EXPECT_EQ(menu.PerText->text, "57%") << "hidden by the fog until a second has passed";
    EXPECT_LT(platform::renderSettings(world).fog.end, 1.0f);
    stepFor(0.2);
    EXPECT_EQ(menu.PerText->text, "100%");
    // No diamond count was stored for Lv2, so it counts as 0.
    EXPECT_EQ(menu.DiamondCountText->text, "0/10");
    EXPECT_EQ(crownAlphas(menu), (std::vector<float>(9, 1.0f)));
    EXPECT_EQ(prefs().getInt("LastPreviewLevel"), 1);
    stepFor(0.6);
    EXPECT_FLOAT_EQ(platform::renderSettings(world).fog.end, 60);
    EXPECT_FLOAT_EQ(menu.MainCamera->farClipPlane, 60);
    EXPECT_EQ(menu.skinPreviewMat->color(), (platform::Color{0, 0, 1, 1}));
}

TEST_F(LevelMenuTest, TheArrowsSwitchOffAtTheEndsAndTheClosedEntryCannotStart) {
    LevelMenu& menu = makeMenu();
    world.step(kFrame);
    EXPECT_FALSE(menu.LeftButton->enabled());
    EXPECT_EQ(opacity(*menu.LeftButton), 0);
    EXPECT_TRUE(menu.RightButton->enabled());
    EXPECT_EQ(opacity(*menu.RightButton), 1);

    menu.SetLevelID(2);
    stepFor(1.6);
    EXPECT_TRUE(menu.LeftButton->enabled());
    EXPECT_FALSE(menu.RightButton->enabled());
    EXPECT_EQ(opacity(*menu.RightButton), 0);
    EXPECT_FALSE(menu.BackgroundButton->interactable);
    // Without crowns the empty slots are hidden as well, unlike a level whose crowns are merely
    // not won yet.
    EXPECT_EQ(crownAlphas(menu), (std::vector<float>(9, 0.0f)));
    // Its video button opens nothing either.
    menu.PlayVideoLink();
    // This has to be checked before the second PlayVideoLink below, which does log an opened link.
    EXPECT_FALSE(logged("application: open link"));

    menu.MoveLR(true);
    stepFor(1.6);
    EXPECT_TRUE(menu.BackgroundButton->interactable);
    EXPECT_TRUE(menu.BackgroundButton->enabled());
    menu.PlayVideoLink();
    EXPECT_TRUE(logged("application: open link https://example.org/Lv2"));
}

TEST_F(LevelMenuTest, NoStoredValueOrButtonIndexesOutsideTheList) {
    struct Case {
        int stored;
        int shown;
    };
    // With three entries the valid ids are 0 to 2. A stored id outside them falls back to 0, even
    // when it is too large, as 3 is.
    for (const Case c : {Case{-1, 0}, Case{-50, 0}, Case{3, 0}, Case{1, 1}, Case{2, 2}}) {
        prefs().setInt("LastPreviewLevel", c.stored);
        LevelMenu& menu = makeMenu();
        EXPECT_EQ(menu.NowLevelId, c.shown) << c.stored;
        // The corrected id is written back, so the bad value does not remain in the store.
        EXPECT_EQ(prefs().getInt("LastPreviewLevel"), c.shown);
        // Each round starts without the previous menu. The buttons, camera and models are not
        // children of its root and stay in the world.
        world.destroy(menu.gameObject());
        world.step(kFrame);
    }
    LevelMenu& menu = makeMenu();
    // Here the first number is the id handed to SetLevelID, which clamps to the nearest end: 7
    // becomes 2, whereas a stored 3 became 0.
    for (const Case c : {Case{7, 2}, Case{-3, 0}, Case{1, 1}}) {
        menu.SetLevelID(c.stored);
        EXPECT_EQ(menu.NowLevelId, c.shown) << c.stored;
    }
    menu.SetLevelID(0);
    // Moving left from the first level does not wrap round to the last.
    menu.MoveLR(true);
    EXPECT_EQ(menu.NowLevelId, 0);
    stepFor(1.6);
    EXPECT_EQ(menu.LevelNameText->text, "Lv1-zh");
}

TEST_F(LevelMenuTest, StartingALevelKeepsThePreviewMusicPlayingIntoIt) {
    LevelMenu& menu = makeMenu();
    menu.SetLevelID(1);
    stepFor(1.6);
    menu.LoadLevel();
    stepFor(3);
    EXPECT_EQ(scenes().activeSceneName(), "Level2");
    // The lookup happens after the scene change, so finding the object shows that the music
    // outlived the menu scene.
    platform::GameObject* music = world.findObject("MenuAudioSource");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->getComponent<platform::AudioSource>()->isPlaying());
}

} // namespace
