#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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
        std::string pattern =
            (std::filesystem::path(testing::TempDir()) / "corvalis-screens-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "assets" / "scenes");
        for (const auto& name : kScenes) {
            std::ofstream(folder_ / "assets" / "scenes" / (name + ".json")) << R"({"objects": []})";
        }
        savedRoots_ = platform::AssetPaths::roots();
        platform::AssetPaths::setRoots(
            {folder_ / "assets", std::filesystem::path(CORVALIS_SOURCE_DIR) / "tests/interfaces/fixtures"});
        platform::SceneManager::setBuildList(kScenes);
        std::filesystem::create_directories(folder_ / "prefs");
        platform::Preferences::install(std::make_unique<platform::PreferenceStore>(folder_ / "prefs"));
        platform::Log::setStderrEnabled(false);
        platform::Log::setListener(&ScreenTest::collect, this);
    }

    void TearDown() override {
        platform::Log::setListener(nullptr, nullptr);
        platform::Log::setStderrEnabled(true);
        platform::Preferences::install(nullptr);
        platform::AssetPaths::setRoots(savedRoots_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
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

    bool logged(const std::string& text) const {
        for (const auto& line : lines_) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    platform::World world;

private:
    static void collect(std::string_view line, void* self) {
        static_cast<ScreenTest*>(self)->lines_.emplace_back(line);
    }

    std::filesystem::path folder_;
    std::vector<std::filesystem::path> savedRoots_;
    std::vector<std::string> lines_;
};

} // namespace corvalis_test
