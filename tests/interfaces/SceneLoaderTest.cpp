/*
 * Checks that a scene button changes the scene within one frame, and whether the menu's preview
 * music outlives the change. Each case enters a scene, creates the music as an object kept across
 * scenes, calls Load and steps the world once.
 */
#include <gtest/gtest.h>

#include <string>

#include "ScreenTestSupport.h"
#include "interfaces/SceneLoader.h"

namespace {

using corvalis_test::kFrame;
using corvalis_test::ScreenTest;

// sceneId is an index into the build list set by ScreenTest: 1 is Home, 2 is Menu and 3 is Level1.
struct SwitchCase {
    const char* from;
    int sceneId;
    const char* to;
    bool musicKept;
};

class SceneLoaderSwitch : public ScreenTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(SceneLoaderSwitch, SwitchesAtOnceAndStopsPreviewMusicOnlyFromALevel) {
    const SwitchCase& c = GetParam();
    enterScene(c.from);
    // A Ref reads as empty once its object is gone, which is how the last check learns whether the
    // music was destroyed.
    const platform::Ref<platform::GameObject> music = &makeMenuMusic();
    auto& button = world.createObject("Button").addComponent<Tessaro::interfaces::SceneLoader>();
    button.SceneId = c.sceneId;

    button.Load();
    world.step(kFrame);

    EXPECT_EQ(scenes().activeSceneName(), c.to);
    EXPECT_EQ(static_cast<bool>(music), c.musicKept);
}

INSTANTIATE_TEST_SUITE_P(BuildIndices, SceneLoaderSwitch,
                         testing::Values(SwitchCase{"Level1", 2, "Menu", false},
                                         SwitchCase{"Challenge", 2, "Menu", false},
                                         SwitchCase{"Menu", 3, "Level1", true},
                                         SwitchCase{"Home", 2, "Menu", true},
                                         SwitchCase{"Login", 1, "Home", true}),
                         [](const testing::TestParamInfo<SwitchCase>& info) {
                             // Gives names such as Level1ToMenu. Test names must be unique, so two
                             // cases may not share both scenes.
                             return std::string(info.param.from) + "To" + info.param.to;
                         });

} // namespace
