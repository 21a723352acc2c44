/*
 * Loads a whole scene from data and works its buttons, which shows that the fields and methods
 * named there reach the components. The single test goes in order through the language at the
 * start, a click on English, the references held by two inactive screens, and the button to the
 * menu. Leaving comes last, because the pointers gathered before it belong to the scene being
 * left.
 */
#include <gtest/gtest.h>

#include "ScreenTestSupport.h"
#include "interfaces/GameOver.h"
#include "interfaces/LoadingPage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

using corvalis_test::kFrame;
using corvalis_test::ScreenTest;

// The screens as level data lays them out: every field and bound method by its scene name.
TEST_F(ScreenTest, ScreensSceneLoadsAndItsButtonsWork) {
    // Screens is not one of the scenes the fixture writes, so it has to come from the second asset
    // root, the fixtures folder. An empty result means the load reported no problem.
    ASSERT_TRUE(scenes().loadSceneNow("Screens").empty());
    world.step(kFrame);

    auto* label = world.findObject("StartLabel")->getComponent<platform::Text>();
    auto* mark = world.findObject("EnglishMark")->getComponent<platform::Image>();
    EXPECT_EQ(label->text, "开始");
    EXPECT_EQ(mark->color, platform::Color::clear());
    // findObject passes over inactive objects, so its result tells which flag is shown.
    EXPECT_TRUE(world.findObject("FlagZh"));
    EXPECT_FALSE(world.findObject("FlagEn"));

    world.findObject("English")->getComponent<platform::Button>()->click();
    world.step(kFrame);
    EXPECT_EQ(label->text, "Start");
    EXPECT_EQ(mark->color, platform::Color::white());
    EXPECT_FALSE(world.findObject("FlagZh"));
    EXPECT_TRUE(world.findObject("FlagEn"));

    // Inactive screens: reach them through the root list.
    platform::GameObject* over = nullptr;
    platform::GameObject* pageObject = nullptr;
    // A root with another name leaves the earlier match in place. If a name is missing its pointer
    // stays null, and the assertion after the loop stops the test.
    for (platform::GameObject* root : world.rootObjects()) {
        over = root->name() == "GameOver" ? root : over;
        pageObject = root->name() == "LoadingPage" ? root : pageObject;
    }
    ASSERT_TRUE(over && pageObject);
    auto* page = pageObject->getComponent<Tessaro::interfaces::LoadingPage>();
    ASSERT_EQ(page->tips.size(), 1u);
    // Tips hold one text per language number, and 2 is English.
    EXPECT_EQ(page->tips[0].tip[2], "Tap to turn");
    EXPECT_TRUE(page->ProcessCube && page->ProcessText && page->BackgroundImage && page->TipsText);
    auto* panel = over->getComponent<Tessaro::interfaces::GameOver>();
    EXPECT_EQ(panel->loadingPage.get(), page);
    EXPECT_TRUE(panel->PerfectImage && panel->NormalCrown3 && panel->PerfectCrown3 && panel->DiamondText);

    world.findObject("ToMenu")->getComponent<platform::Button>()->click();
    world.step(kFrame);
    EXPECT_EQ(scenes().activeSceneName(), "Menu");
}

} // namespace
