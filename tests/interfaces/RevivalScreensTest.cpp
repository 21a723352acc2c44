/*
 * Drives the revival and game-over screens from a crash past a checkpoint. The fixture builds both
 * screens first, hands them to the level through makeLevel and places the checkpoint; each test
 * then calls crashPastTheCheckpoint, which runs to x = 15, crashes and waits a second for the
 * revival screen. From that state the tests check the progress shown, the timing of a continue and
 * what giving up leaves behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "RevivalScene.h"
#include "interfaces/ExitContinue.h"
#include "interfaces/GameOver.h"
#include "interfaces/RevivalInterface.h"
#include "platform/animation/Animator.h"
#include "platform/scene3d/RenderTweens.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Tessaro::interfaces {
namespace {

using namespace Collections::testing_support;

// A level with a checkpoint at x = 10, the revival screen (its progress, a continue and a
// give-up button) and the game-over panel, both inactive and transparent as levels ship them.
class RevivalScreensTest : public RevivalScene {
protected:
    platform::GameObject* screen = nullptr;
    RevivalInterface* progress = nullptr;
    Continue* continueButton = nullptr;
    ExitContinue* giveUp = nullptr;
    GameOver* panel = nullptr;

    void SetUp() override {
        RevivalScene::SetUp();
        screen = &hidden("RevivalScreen");
        progress = &screen->addComponent<RevivalInterface>();
        progress->PercentageText = &world.createObject("Percent", screen).addComponent<platform::Text>();
        progress->PercentageBar = &world.createObject("Bar", screen).addComponent<platform::Image>();
        continueButton = &world.createObject("Continue", screen).addComponent<Continue>();
        continueButton->ContinueUI = screen;
        giveUp = &world.createObject("GiveUp", screen).addComponent<ExitContinue>();

        platform::GameObject& panelObject = hidden("GameOver");
        panelObject.addComponent<platform::Animator>();
        panel = &panelObject.addComponent<GameOver>();
        // The callback reads screen and panel, so both must be built before the level is made.
        makeLevel([this](main::MainLine& l) {
            l.gUIObjects.RevivalInterface = screen;
            l.gUIObjects.GameOverInterface = panel;
        });
        checkpoint(10);
    }

    // The object is inactive before components are added and its group starts at opacity 0, so a
    // later activeSelf of true and alpha of 1 can only come from the code under test.
    platform::GameObject& hidden(const std::string& name) {
        platform::GameObject& object = world.createObject(name);
        object.setActive(false);
        object.addComponent<platform::CanvasGroup>().alpha = 0;
        return object;
    }

    // The component's object must carry a CanvasGroup, as those made by hidden do.
    static float alpha(const platform::Component& component) {
        return component.getComponent<platform::CanvasGroup>()->alpha;
    }

    // A crash past the checkpoint, with the revival screen faded in.
    void crashPastTheCheckpoint() {
        startRun();
        runTo(15);
        crash();
        seconds(1.0);
        ASSERT_TRUE(screen->activeSelf());
    }
};

TEST_F(RevivalScreensTest, TheScreenShowsHowFarTheRunGot) {
    crashPastTheCheckpoint();
    // Both ends and a middle value: 45 must read "45%" and fill the bar to 0.45. The frame after
    // the assignment gives the screen its chance to take up the new value.
    for (const int percent : {0, 45, 100}) {
        line->Percentage = percent;
        frame();
        EXPECT_EQ(progress->PercentageText->text, std::to_string(percent) + "%");
        EXPECT_FLOAT_EQ(progress->PercentageBar->fillAmount(), percent / 100.0f);
    }
}

TEST_F(RevivalScreensTest, ContinueClosesTheViewAndRevivesTheLineOneSecondLater) {
    crashPastTheCheckpoint();
    line->DiamondCount = 3;
    continueButton->Click();
    EXPECT_FALSE(screen->activeSelf());
    // At 0.76 s the fog has closed in and the far plane has been pulled up to 1.1, while the line
    // is still crashed.
    seconds(0.76);
    EXPECT_FLOAT_EQ(fog().start, 0);
    EXPECT_FLOAT_EQ(fog().end, 0.1f);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 1.1f);
    // 0.76 + 0.22 is 0.98 s, just short of the second, and the diamonds are still there. The next
    // 0.03 makes 1.01 s, when the line is back at the checkpoint and the diamonds are reset.
    seconds(0.22);
    EXPECT_TRUE(line->Over) << "still crashed just before the second";
    EXPECT_EQ(line->DiamondCount, 3);
    seconds(0.03);
    EXPECT_FALSE(line->Over);
    EXPECT_EQ(line->DiamondCount, 0);
    EXPECT_FLOAT_EQ(lineX(), 10);
    // 1.01 + 1.0 puts the tap at 2.01 s after the press.
    seconds(1.0);
    frame(press());
    EXPECT_TRUE(line->start) << "two seconds after the press the tap starts the run";
}

TEST_F(RevivalScreensTest, GivingUpShowsTheGameOverPanelWithNoCrownsKept) {
    crashPastTheCheckpoint();
    line->CrownCount = 2;
    auto& tweens = world.system<platform::TweenSystem>();
    tweens.play(platform::tweenFogEnd(world, 10, 5)); // a trigger's fog change, still running
    giveUp->click();
    EXPECT_TRUE(panel->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(alpha(*panel), 1) << "shown, not left transparent";
    EXPECT_FALSE(panel->getComponent<platform::Animator>()->enabled());
    EXPECT_FALSE(screen->activeSelf());
    EXPECT_EQ(line->CrownCount, 0);
    // Giving up also ends tweens that other code started. The fog end is read now and compared a
    // second later, since a tween still alive would move it in between.
    EXPECT_EQ(tweens.activeCount(), 0u);
    const float fogEnd = fog().end;
    seconds(1.0);
    EXPECT_FLOAT_EQ(fog().end, fogEnd) << "left where the tweens stood";
    // Checked again after the wait, so that crowns handed back by a delayed step would show up.
    EXPECT_EQ(line->CrownCount, 0);
}

} // namespace
} // namespace Tessaro::interfaces
