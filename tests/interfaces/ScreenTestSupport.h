#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TempFolder.h"
#include "interfaces/LoadingPage.h"
#include "platform/core/Asset.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace corvalis_test {

inline constexpr double kFrame = 1.0 / 120.0;

// A headless world with a preference store and empty scenes "Login", "Home", "Menu",
// "Challenge", "Level1" and "Level2" (build indices 0..5) in a temporary asset folder.
// The asset folders and preference store it replaces come back afterwards.
class ScreenTest : public testing::Test {
protected:
    static inline const std::vector<std::string> kScenes = {"Login",  "Home",   "Menu",
                                                            "Level1", "Level2", "Challenge"};

    void SetUp() override {
        std::filesystem::create_directories(folder_.path() / "assets" / "scenes");
        for (const auto& name : kScenes) {
            std::ofstream(folder_.path() / "assets" / "scenes" / (name + ".json")) << R"({"objects": []})";
        }
        savedRoots_ = platform::AssetPaths::roots();
        platform::AssetPaths::setRoots(
            {folder_.path() / "assets", std::filesystem::path(CORVALIS_SOURCE_DIR) / "tests/interfaces/fixtures"});
        platform::SceneManager::setBuildList(kScenes);
        std::filesystem::create_directories(folder_.path() / "prefs");
        platform::Preferences::install(std::make_unique<platform::PreferenceStore>(folder_.path() / "prefs"));
    }

    void TearDown() override {
        platform::Preferences::install(nullptr);
        platform::AssetPaths::setRoots(savedRoots_);
    }

    platform::SceneManager& scenes() { return world.system<platform::SceneManager>(); }

    void enterScene(const std::string& name) { ASSERT_TRUE(scenes().loadSceneNow(name).empty()) << name; }

    void stepFor(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kFrame) {
            world.step(kFrame);
        }
    }

    // The menu's preview music, carried across scene changes as the menu does.
    platform::GameObject& makeMenuMusic() {
        auto& music = world.createObject("MenuAudioSource");
        world.keepAcrossScenes(music);
        return music;
    }

    // An inactive loading page as a scene lays it out: its own root with the group opacity,
    // a filled bar, a percentage label, a background and a tip label.
    struct Page {
        platform::Ref<platform::GameObject> root; // reads as absent once the page removed itself
        platform::Ref<Tessaro::interfaces::LoadingPage> page;
        platform::Ref<platform::CanvasGroup> group;
        platform::Ref<platform::Image> bar;
        platform::Ref<platform::Text> percent;
        platform::Ref<platform::Image> background;
        platform::Ref<platform::Text> tip;
    };

    Page makePage(std::vector<Tessaro::interfaces::Tip> tips = {
                      {{"提示", "提示", "hint", "ヒント", "提示x"}}}) {
        return makePageIn(world, std::move(tips));
    }

    static Page makePageIn(platform::World& world, std::vector<Tessaro::interfaces::Tip> tips) {
        Page made;
        made.root = &world.createObject("LoadingPage");
        made.root->setActive(false);
        made.group = &made.root->addComponent<platform::CanvasGroup>();
        made.group->alpha = 0;
        auto child = [&](const char* name) -> platform::GameObject& {
            return world.createObject(name, made.root.get());
        };
        made.bar = &child("Bar").addComponent<platform::Image>();
        made.percent = &child("Percent").addComponent<platform::Text>();
        made.background = &child("Background").addComponent<platform::Image>();
        made.tip = &child("Tip").addComponent<platform::Text>();

        auto& page = made.root->addComponent<Tessaro::interfaces::LoadingPage>();
        page.ProcessCube = made.bar.get();
        page.ProcessText = made.percent.get();
        page.BackgroundImage = made.background.get();
        page.TipsText = made.tip.get();
        page.tips = std::move(tips);
        made.page = &page;
        return made;
    }

    bool logged(const std::string& text) const { return log_.contains(text); }

private:
    LogCapture log_;
    TempFolder folder_{"corvalis-screens"};
    std::vector<std::filesystem::path> savedRoots_;

protected:
    platform::World world;
};

} // namespace corvalis_test
