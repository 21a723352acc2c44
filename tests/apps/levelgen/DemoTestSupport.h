#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "AssetRoots.h"
#include "TempFolder.h"
#include "main/MainLine.h"
#include "platform/core/World.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/UiSystem.h"

namespace corvalis_test {

// A test that plays shipped levels: a preference store of its own in a fresh folder, the
// shipped asset folders, and the store taken away afterwards. BASE is testing::Test or a
// testing::TestWithParam.
template <class Base = testing::Test>
class ShippedLevelTest : public Base {
protected:
    void SetUp() override {
        platform::Preferences::install(std::make_unique<platform::PreferenceStore>(folder_.path()));
        corvalis_app::setUpAssetRoots();
    }
    void TearDown() override { platform::Preferences::install(nullptr); }

    TempFolder folder_{"levelgen-shipped"};
};

// A tap mid-screen, where a player taps the start page to launch the start base.
inline platform::InputFrame startPageTap(const platform::World& world) {
    const auto* ui = world.findSystem<platform::UiSystem>();
    const platform::Vec2 screen =
        ui ? ui->screenSize()
           : platform::Vec2{platform::UiSystem::kHeadlessScreenWidth, platform::UiSystem::kHeadlessScreenHeight};
    platform::InputFrame tap;
    tap.pointerPressed = tap.pointerReleased = tap.pointerHasPosition = true;
    tap.pointerX = screen.x / 2;
    tap.pointerY = screen.y / 2;
    return tap;
}

// Launches the level's start base as a player does and steps WORLD until the base lets the
// line go; the line's next tap then starts the run. STEPFRAME(INPUT) steps one frame.
template <class StepFrame>
void launchStartBase(platform::World& world, StepFrame&& stepFrame) {
    const auto* line = world.findComponent<Tessaro::main::MainLine>();
    stepFrame(startPageTap(world));
    for (int frame = 0; line && !line->enabled() && frame < 10 * 120; ++frame) {
        stepFrame(platform::InputFrame{});
    }
}

inline void launchStartBase(platform::World& world, double step) {
    launchStartBase(world, [&](const platform::InputFrame& input) { world.step(step, input); });
}

} // namespace corvalis_test
