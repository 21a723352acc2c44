#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "TempFolder.h"
#include "main/MainLine.h"
#include "platform/core/Template.h"
#include "platform/core/World.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/Preferences.h"

namespace corvalis_test {

// A headless level with the player's line in it, on the deterministic clock, with a
// preference store of its own in a temporary folder.
class LineScene : public testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 120;

    LineScene() {
        platform::Preferences::install(std::make_unique<platform::PreferenceStore>(prefsFolder_.path()));
        lineObject = &world.createObject("Line");
        line = &lineObject->addComponent<Tessaro::main::MainLine>();
    }
    ~LineScene() override { platform::Preferences::install(nullptr); }

    void step(int frames = 1, double frameTime = kFrame) {
        for (int i = 0; i < frames; ++i) {
            world.step(frameTime);
        }
    }
    void stepSeconds(double seconds) { step(static_cast<int>(seconds / kFrame + 0.5)); }
    // One frame in which the primary pointer goes down; the engine counts it held for it.
    void tap() {
        platform::InputFrame frame;
        frame.pointerPressed = true;
        world.step(kFrame, frame);
    }
    // A template whose copies are plain objects named NAME, with the given own rotation.
    static platform::TemplateRef effectTemplate(const std::string& name, platform::Vec3 rotation = {}) {
        nlohmann::json object{{"name", name}, {"rotation", {rotation.x, rotation.y, rotation.z}}};
        return std::make_shared<const platform::Template>("templates/" + name + ".json", std::move(object));
    }
    int countObjects(const std::string& name) const {
        int count = 0;
        for (platform::GameObject* root : world.rootObjects()) {
            count += root->name() == name && !root->destroyRequested() ? 1 : 0;
        }
        return count;
    }

private:
    TempFolder prefsFolder_{"corvalis-line"}; // outlives the world, which may still save

protected:
    platform::World world;
    platform::GameObject* lineObject = nullptr;
    Tessaro::main::MainLine* line = nullptr;
};

} // namespace corvalis_test
