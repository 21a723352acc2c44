/*
 * Swaps the revival screen for the line's game-over panel, then clears the crowns and stops the
 * running tweens. Without a line, click returns before changing anything, so the screen stays up.
 */
#include "interfaces/ExitContinue.h"

#include "interfaces/GameOver.h"
#include "platform/animation/Animator.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/CanvasGroup.h"

namespace Tessaro::interfaces {

namespace {
const platform::RegisterComponent<ExitContinue> registration{"ExitContinue"};
}

void ExitContinue::describe(platform::Describer<ExitContinue>& d) {
    d.method("click", &ExitContinue::click);
}

void ExitContinue::onUpdate() {
    MainLine = world().findComponent<main::MainLine>();
}

void ExitContinue::click() {
    main::MainLine* line = MainLine.get();
    // The stored reference is empty until the first onUpdate, so an earlier click searches for
    // itself.
    if (line == nullptr) {
        line = world().findComponent<main::MainLine>();
    }
    if (line == nullptr) {
        return;
    }
    if (GameOver* panel = line->gUIObjects.GameOverInterface.get()) {
        if (auto* animator = panel->getComponent<platform::Animator>()) {
            // Switched off before the panel is shown, so that its animation does not play over the
            // alpha set below.
            animator->setEnabled(false);
        }
        panel->gameObject().setActive(true);
        // Level data keeps the panel transparent for the crash's fade, which never ran.
        if (auto* group = panel->getComponent<platform::CanvasGroup>()) {
            group->alpha = 1;
        }
    }
    if (platform::GameObject* screen = transform().parent()) {
        screen->setActive(false);
    }
    // GameOver reads this count on its frame tick, so its crowns turn grey.
    line->CrownCount = 0;
    world().system<platform::TweenSystem>().killAll();
}

} // namespace Tessaro::interfaces
