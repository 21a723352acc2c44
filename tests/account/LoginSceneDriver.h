#pragma once
// The shipped Login scene in a headless world, driven as a player drives it: presses at the
// centre of elements found by path, text typed into the field a press focused. The world
// steps on the fixed clock, but answers from a server come in real time, so waits are
// bounded in real time.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "AssetRoots.h"
#include "TempFolder.h"
#include "platform/backend/ClientConfig.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace corvalis_test {

class LoginSceneDriver : public testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 120.0;

    void SetUp() override {
        corvalis_app::setUpAssetRoots();
        openPrefs();
    }
    void TearDown() override {
        world.reset();
        platform::Preferences::install(nullptr);
    }

    // A store on the test's prefs folder, as a new start of the game opens it.
    void openPrefs() {
        platform::Preferences::install(std::make_unique<platform::PreferenceStore>(prefsFolder.path()));
    }
    platform::PreferenceStore& prefs() { return platform::Preferences::store(); }

    // A new world on CONFIG, at the Login scene; PREPARE sees the world before the scene loads.
    void openGame(platform::ClientConfig config = {}, const std::function<void(platform::World&)>& prepare = {}) {
        world.reset();
        world = std::make_unique<platform::World>();
        world->setFixedStep(kFrame);
        world->system<platform::ClientConfigSystem>().apply(std::move(config));
        if (prepare) {
            prepare(*world);
        }
        ASSERT_TRUE(scenes().loadSceneNow("Login").empty());
        step();
    }

    platform::SceneManager& scenes() { return world->system<platform::SceneManager>(); }
    platform::UiSystem& ui() { return world->system<platform::UiSystem>(); }

    void step(const platform::InputFrame& input = {}) { world->step(kFrame, input); }
    void stepFor(double seconds) {
        for (double t = 0; t < seconds; t += kFrame) {
            step();
        }
    }

    platform::GameObject& element(const std::string& path) {
        platform::GameObject* found = ui().findByPath(path);
        if (!found) {
            throw std::runtime_error("no element " + path);
        }
        return *found;
    }

    // A press and release at the centre of the element at PATH.
    void click(const std::string& path) {
        const auto centre = ui().screenCentreOf(element(path));
        ASSERT_TRUE(centre) << path;
        platform::InputFrame tap;
        tap.pointerPressed = tap.pointerReleased = tap.pointerHasPosition = true;
        tap.pointerX = centre->x;
        tap.pointerY = centre->y;
        step(tap);
    }

    // Clicks the field at PATH, types TEXT into it and ends the edit with Return.
    void type(const std::string& path, const std::string& text) {
        click(path);
        platform::InputField* field = ui().focusedInput();
        ASSERT_TRUE(field && &field->gameObject() == &element(path)) << path << " did not take the focus";
        field->insertText(text);
        platform::InputFrame enter;
        enter.pressKey(platform::Key::Return);
        step(enter);
    }

    // Clicks the field at PATH and deletes its text with Backspace, a key a frame.
    void clear(const std::string& path) {
        click(path);
        for (int typed = 0; typed < 200 && !fieldText(path).empty(); ++typed) {
            platform::InputFrame backspace;
            backspace.pressKey(platform::Key::Backspace);
            step(backspace);
        }
        ASSERT_EQ(fieldText(path), "") << path;
    }

    std::string textAt(const std::string& path) {
        const auto* text = element(path).getComponent<platform::Text>();
        return text ? text->text : "";
    }
    std::string fieldText(const std::string& path) {
        const auto* field = element(path).getComponent<platform::InputField>();
        return field ? field->text() : "";
    }

    // Steps until DONE holds; false when it still does not after SECONDS of real time.
    bool stepUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    bool reachesHome() {
        return stepUntil([this] { return scenes().activeSceneName() == "Home"; });
    }

    // The message box's text once it is shown.
    std::string shownMessage() {
        const bool shown = stepUntil([this] {
            const auto* box = ui().findByPath("Canvas/MessageBox");
            return box && box->activeInHierarchy();
        });
        return shown ? textAt("Canvas/MessageBox/Text") : "(no message shown)";
    }

    TempFolder prefsFolder{"corvalis-login-prefs"};
    std::unique_ptr<platform::World> world;
};

} // namespace corvalis_test
