/*
 * Drives the scene manager through whole frames of a World, with small scene files written to a
 * temporary folder. A request by name is only queued; the switch happens in a later world.step, so
 * the tests step and then look at the active scene or search for an object named after it.
 * Background loads are stepped for a limited number of frames. The asset roots, build list and
 * scene maker are static.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TempFolder.h"
#include "platform/core/Asset.h"
#include "platform/core/World.h"
#include "platform/scene/SceneManager.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Scenes "A", "B" and "C", each one root object named after its scene.
class SceneManagerTest : public testing::Test {
protected:
    // The order counts: the files must exist and the roots and build list be set before "A" can
    // load. The old roots are saved before they are replaced, so that TearDown can put them back.
    void SetUp() override {
        std::filesystem::create_directories(folder_ / "scenes");
        for (const char* name : {"A", "B", "C"}) {
            std::ofstream(folder_ / (std::string("scenes/") + name + ".json"))
                << R"({"objects": [{"id": "root", "name": "In)" << name << R"("}]})";
        }
        savedRoots_ = platform::AssetPaths::roots();
        platform::AssetPaths::setRoots({folder_.path()});
        platform::SceneManager::setBuildList({"A", "B", "C"});
        ASSERT_TRUE(scenes().loadSceneNow("A").empty());
    }
    void TearDown() override {
        // The maker is static and would otherwise go on replacing scene "B" in later tests.
        platform::SceneManager::setSceneMaker(nullptr);
        platform::AssetPaths::setRoots(savedRoots_);
    }

    platform::SceneManager& scenes() { return world.system<platform::SceneManager>(); }

    corvalis_test::LogCapture log;
    corvalis_test::TempFolder folder_{"corvalis-scenes"};
    std::vector<std::filesystem::path> savedRoots_;
    // Declared last and so destroyed first, while the folder and the log capture still exist.
    platform::World world;
};

TEST_F(SceneManagerTest, TheFirstChangeOfAFrameWinsAndALaterOneIsRefusedAloud) {
    EXPECT_TRUE(scenes().loadScene("B"));
    // Build list positions count from 0, so 2 means "C", the name in the logged refusal.
    EXPECT_FALSE(scenes().loadScene(2));
    EXPECT_TRUE(log.contains("scene 'C' refused"));
    world.step(kFrame);
    EXPECT_EQ(scenes().activeSceneName(), "B");

    EXPECT_TRUE(scenes().loadScene("C")) << "the next frame takes a request again";
    world.step(kFrame);
    EXPECT_EQ(scenes().activeSceneName(), "C");
}

TEST_F(SceneManagerTest, BackgroundLoadsReadyInOneFrameBothComplete) {
    auto first = scenes().loadSceneAsync("B");
    auto second = scenes().loadSceneAsync("C");
    std::vector<std::string> completed;
    // The callbacks record which scene is active when they run. The expected B, C shows that each
    // load got its own switch, even when both were ready together.
    first->onCompleted([&] { completed.push_back(scenes().activeSceneName()); });
    second->onCompleted([&] { completed.push_back(scenes().activeSceneName()); });
    // The frame limit turns a load that never finishes into a failed comparison instead of a hang.
    for (int frame = 0; frame < 10 && completed.size() < 2; ++frame) {
        world.step(kFrame);
    }
    EXPECT_EQ(completed, (std::vector<std::string>{"B", "C"}));
    EXPECT_FALSE(first->failed());
    EXPECT_FALSE(second->failed());
}

// A made scene stands in for its file whichever way the scene is loaded by name; the scenes
// the maker leaves alone, and a file given by path, are read as they are.
TEST_F(SceneManagerTest, AMadeSceneStandsInForItsFile) {
    platform::SceneManager::setSceneMaker([](const std::string& name) -> std::optional<nlohmann::json> {
        if (name != "B") {
            // An empty result tells the manager to read the scene's file as usual.
            return std::nullopt;
        }
        return nlohmann::json::parse(R"({"objects": [{"name": "MadeB"}]})");
    });
    ASSERT_TRUE(scenes().loadSceneNow("B").empty());
    EXPECT_NE(world.findObject("MadeB"), nullptr);

    ASSERT_TRUE(scenes().loadScene("C"));
    world.step(kFrame);
    EXPECT_NE(world.findObject("InC"), nullptr);

    auto operation = scenes().loadSceneAsync("B");
    for (int frame = 0; frame < 10 && !operation->isDone(); ++frame) {
        world.step(kFrame);
    }
    EXPECT_FALSE(operation->failed());
    EXPECT_NE(world.findObject("MadeB"), nullptr);
    EXPECT_EQ(scenes().activeSceneName(), "B");

    // The name is "B" again, but an explicit path bypasses the maker, so the object from the file
    // appears.
    ASSERT_TRUE(scenes().loadSceneFileNow((folder_ / "scenes/B.json").string(), "B").empty());
    EXPECT_NE(world.findObject("InB"), nullptr);
}

TEST_F(SceneManagerTest, AKeptChildTravelsAloneAndKeepsItsWorldPose) {
    auto& parent = world.createObject("Parent");
    parent.transform().setPosition({1, 2, 3});
    auto& kept = world.createObject("Kept", &parent);
    kept.transform().setLocalPosition({10, 0, 0});
    world.createObject("Sibling", &parent);
    // Only the child is kept. Its world position is (1, 2, 3) + (10, 0, 0) = (11, 2, 3), which
    // must become its own position once the parent is gone.
    world.keepAcrossScenes(kept);

    ASSERT_TRUE(scenes().loadScene("B"));
    world.step(kFrame);

    EXPECT_NE(world.findObject("InB"), nullptr);
    EXPECT_EQ(world.findObject("InA"), nullptr);
    EXPECT_EQ(world.findObject("Parent"), nullptr);
    EXPECT_EQ(world.findObject("Sibling"), nullptr);
    // Comparing addresses shows that the object itself moved to the new scene and was not copied.
    ASSERT_EQ(world.findObject("Kept"), &kept);
    EXPECT_EQ(kept.transform().parent(), nullptr);
    EXPECT_FLOAT_EQ(kept.transform().position().x, 11);
    EXPECT_FLOAT_EQ(kept.transform().position().z, 3);
}

TEST_F(SceneManagerTest, ABackgroundLoadOfAHostileFileFailsAndSaysWhy) {
    std::ofstream(folder_ / "scenes/Deep.json") << R"({"objects": [{"name": )" << std::string(1000, '[')
                                                 << std::string(1000, ']') << "}]}";
    // "Deep" is not in the build list, yet it can be requested by name. The failure surfaces
    // through the operation and the log, and "A" stays active.
    auto operation = scenes().loadSceneAsync("Deep");
    for (int frame = 0; frame < 10 && !operation->isDone(); ++frame) {
        world.step(kFrame);
    }
    EXPECT_TRUE(operation->failed());
    EXPECT_TRUE(log.contains("scene 'Deep' did not load: nested deeper than 256 levels at objects[0].name[0]"));
    EXPECT_EQ(scenes().activeSceneName(), "A");
}

} // namespace
