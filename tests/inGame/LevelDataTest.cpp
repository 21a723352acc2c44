/*
 * Loads small scenes from JSON text through the scene loader and checks how component fields are
 * read and when a level is refused. The load helper wraps a list of objects into a scene and fills
 * the world, so a test can look at either the objects created or the issues returned. A refused
 * level is recognised by its exact message.
 */
#include <gtest/gtest.h>

#include <string>

#include "TriggerScene.h"
#include "inGame/SetActive.h"
#include "inGame/VideoPlayer.h"
#include "platform/scene/SceneLoader.h"

namespace Tessaro::inGame {
namespace {

using namespace testing_support;
using Mode = SetActive::SetObject::t;

class LevelDataTest : public TriggerScene {
protected:
    // Takes the text of a JSON array, brackets included. The name given last is the one that opens
    // each issue's description. Text that is not valid JSON makes parse throw, which fails the
    // test.
    platform::LoadResult load(const std::string& objects) {
        return platform::SceneLoader::loadScene(world, nlohmann::json::parse(R"({"objects": )" + objects + "}"),
                                                "level.json");
    }
};

TEST_F(LevelDataTest, SetActiveModesReadByNameOrNumber) {
    // The same field accepts a mode's name or its number, here 1 for active. The enumerator for
    // "auto" carries a trailing underscore because auto is a C++ keyword.
    const auto result = load(R"([
        {"id": "a", "name": "A"},
        {"name": "Switch", "components": [{"type": "SetActive", "fields": {"setObjects": [
            {"Object": {"ref": "a"}, "setMode": "auto"}, {"Object": {"ref": "a"}, "setMode": "unactive"},
            {"Object": {"ref": "a"}, "setMode": 1}]}}]}])");
    // Stops here with the issues printed, since the lookup below would dereference null if the
    // Switch object had not been loaded.
    ASSERT_TRUE(result.ok()) << platform::describeIssues(result.issues);
    const auto& objects = world.findObject("Switch")->getComponent<SetActive>()->setObjects;
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].setMode, Mode::auto_);
    EXPECT_EQ(objects[1].setMode, Mode::unactive);
    EXPECT_EQ(objects[2].setMode, Mode::active);
    EXPECT_EQ(objects[0].Object->name(), "A");
}

// The material mode draws into MainRenderer's material: without one the level is refused,
// as the validator reports it.
TEST_F(LevelDataTest, AVideoInTheMaterialModeWithoutItsRendererIsALevelDataError) {
    // Two objects without enclosing brackets, so that the player can be appended to the same list
    // and refer to either by id.
    const std::string screen = R"({"id": "screen", "name": "Screen", "components": [{"type": "VideoPlayback"}]},
                                  {"id": "board", "name": "Board", "components": [{"type": "MeshRenderer"}]})";
    const auto player = [](const std::string& fields) {
        return R"({"name": "Video", "components": [{"type": "VideoPlayer", "fields": {"MainVideoPlayer": {"ref": "screen"}, )" +
               fields + "}}]}";
    };
    struct Case {
        const char* fields;
        bool refused;
    };
    // The mode is refused whether written as 3 or by name. It passes once MainRenderer refers to
    // the board, and a camera mode passes without any renderer.
    for (const Case& c : {Case{R"("RenderMode": 3)", true}, Case{R"("RenderMode": "MaterialOverride")", true},
                          Case{R"("RenderMode": 3, "MainRenderer": {"ref": "board"})", false},
                          Case{R"("RenderMode": "CameraFarPlane")", false}}) {
        const auto result = load("[" + screen + ", " + player(c.fields) + "]");
        if (!c.refused) {
            EXPECT_TRUE(result.ok()) << c.fields << "\n" << platform::describeIssues(result.issues);
            continue;
        }
        // Exactly one issue is required: the missing renderer must not be reported twice or bring
        // other issues with it.
        ASSERT_EQ(result.issues.size(), 1u) << c.fields;
        EXPECT_EQ(result.issues[0].describe(), "level.json: object 'Video': component 'VideoPlayer': field "
                                               "'MainRenderer': RenderMode MaterialOverride needs a MainRenderer; "
                                               "the video shows nowhere")
            << c.fields;
    }
}

} // namespace
} // namespace Tessaro::inGame
