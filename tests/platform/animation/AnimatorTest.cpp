/*
 * Plays animation states given as JSON and checks the values they write into components, objects
 * and materials. applyStates feeds the JSON through the same field reader that level data uses and
 * returns its error text, so it serves both to set up an animator and to test bad input. The box
 * fixture loads three states before its root is activated; tests then choose a state with play,
 * step the world by a known time and compare against values interpolated between the keys.
 */
#include <gtest/gtest.h>

#include "platform/animation/Animator.h"
#include "platform/core/World.h"
#include "platform/scene3d/AssetFileReader.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {

// The notification box of the achievement screens, written as level data would write it.
const char* kBoxStates = R"([
  {"name": "Hidden", "clip": {"curves": [
      {"path": "Box", "property": "GroupAlpha", "keys": [{"time": 0, "value": [0]}]}]}},
  {"name": "ShowBox", "clip": {"curves": [
      {"path": "Box", "property": "GroupAlpha", "keys": [{"time": 0, "value": [0]}, {"time": 0.5, "value": [1]}]},
      {"path": "Box/Label", "property": "GraphicColor",
       "keys": [{"time": 0, "value": [1, 1, 1, 1]}, {"time": 0.5, "value": [1, 0, 0, 1]}]},
      {"path": "Box/Badge", "property": "Active", "keys": [{"time": 0, "value": [0]}, {"time": 0.25, "value": [1]}]},
      {"property": "LocalPosition", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 100, 0]}]}]}},
  {"name": "Spin", "clip": {"loop": true, "curves": [
      {"property": "LocalEulerAngles", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 0, 90]}]}]}}
])";

std::string applyStates(Animator& animator, const std::string& json) {
    AssetFileReader context("scene.json");
    const ComponentType& type = componentTypeOf<Animator>();
    // The field is looked up by its registered name and reads straight into this animator; an
    // empty result means the JSON was accepted.
    type.findField("states")->read(type.toObject(&animator), Json::parse(json), context);
    return context.errorText();
}

class BoxAnimator : public testing::Test {
protected:
    // The objects are created parent first, since each child needs its parent's reference. The
    // curve paths, such as "Box/Label", are resolved from the root by these names.
    BoxAnimator()
        : root(world.createObject("AchievementBox")), box(world.createObject("Box", &root)),
          label(world.createObject("Label", &box)), badge(world.createObject("Badge", &box)) {
        group = &box.addComponent<CanvasGroup>();
        text = &label.addComponent<Text>();
        // Starts switched off, so the Active curve has to be what turns it on.
        badge.setActive(false);
        root.setActive(false);  // as in a scene: level data first, then the creation call
        animator = &root.addComponent<Animator>();
        EXPECT_EQ(applyStates(*animator, kBoxStates), "");
        root.setActive(true);
    }

    // Declared first because the references below are initialised from it in declaration order.
    World world;
    GameObject& root;
    GameObject& box;
    GameObject& label;
    GameObject& badge;
    CanvasGroup* group = nullptr;
    Text* text = nullptr;
    Animator* animator = nullptr;
};

} // namespace

TEST_F(BoxAnimator, PlayingAStateByNameDrivesWhatItsClipAnimates) {
    // Nothing has been played yet, so the first state in the list runs by itself.
    world.step(0.1);
    EXPECT_EQ(animator->currentStateName(), "Hidden");
    EXPECT_EQ(group->alpha, 0.0f);

    animator->play("ShowBox");
    // 0.25 s is half of the clip: alpha is 0.5, green has fallen from 1 to 0.5 and y is 50 of 100.
    // It is also exactly the badge's second key, which already counts as reached.
    world.step(0.25);
    EXPECT_EQ(animator->currentStateName(), "ShowBox");
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
    EXPECT_FLOAT_EQ(text->color.g, 0.5f);
    EXPECT_TRUE(badge.activeSelf());
    EXPECT_FLOAT_EQ(root.transform().localPosition().y, 50.0f);

    world.step(0.5);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f) << "a clip that does not loop holds its end";
    EXPECT_EQ(text->color, (Color{1, 0, 0, 1}));
    // The time runs on although the pose is held: (0.25 + 0.5) / 0.5 = 1.5.
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 1.5f);
}

TEST_F(BoxAnimator, SpeedTimeAndRestartRules) {
    animator->play("Spin");
    world.step(1.25);
    // After 1.25 s of a one-second loop the pose is a quarter of the way: 0.25 * 90 = 22.5.
    EXPECT_NEAR(root.transform().localEulerAngles().z, 22.5f, 1e-3) << "a looping clip wraps";

    animator->play("Spin");
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 1.25f) << "playing the current state again changes nothing";
    // Giving a start time does restart the current state, here at half its length, which is 45
    // degrees.
    animator->play("Spin", 0, 0.5f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);

    animator->speed = 0;
    world.step(1.0);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);
    EXPECT_NEAR(root.transform().localEulerAngles().z, 45.0f, 1e-3) << "a frozen animator still holds its pose";

    animator->play("Missing");
    // ShowBox exists, so it is layer 1 that makes this call fail.
    animator->play("ShowBox", 1, 0);
    EXPECT_EQ(animator->currentStateName(), "Spin") << "unknown states and layers are ignored";

    animator->setEnabled(false);
    // The speed is back to 1, so being disabled is all that can stop the time now.
    animator->speed = 1;
    world.step(1.0);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f) << "a disabled animator does not run";
}

TEST(Animator, MaterialColourGoesToTheObjectsOwnCopy) {
    World world;
    GameObject& gem = world.createObject("gem");
    gem.setActive(false);
    auto& renderer = gem.addComponent<MeshRenderer>();
    auto shared = std::make_shared<Material>();
    // The renderer starts with a material others could share. The fade must give it one of its
    // own, leaving this one white.
    renderer.setSharedMaterial(shared);
    auto& animator = gem.addComponent<Animator>();
    ASSERT_EQ(applyStates(animator, R"([{"name": "Fade", "clip": {"curves": [
        {"property": "MaterialColor", "keys": [{"time": 0, "value": [1, 1, 1, 0]}]}]}}])"),
              "");
    gem.setActive(true);
    world.step(0.1);
    EXPECT_EQ(renderer.sharedMaterial()->color(), (Color{1, 1, 1, 0}));
    EXPECT_EQ(shared->color(), Color::white());
}

TEST(Animator, BadCurvesAreReportedWithTheirPlace) {
    World world;
    auto& animator = world.createObject("a").addComponent<Animator>();
    // One case for each check: too few numbers for the property, a key earlier than the one before
    // it, and a property name that does not exist.
    const struct {
        const char* states;
        const char* expected;
    } cases[] = {
        {R"([{"name": "S", "clip": {"curves": [{"property": "LocalScale", "keys": [{"time": 0, "value": [1]}]}]}}])",
         "keys[0]: a key of this property holds 3 numbers"},
        {R"([{"name": "S", "clip": {"curves": [{"property": "GroupAlpha",
              "keys": [{"time": 1, "value": [1]}, {"time": 0, "value": [0]}]}]}}])",
         "keys[1]: keys must be in time order"},
        {R"([{"name": "S", "clip": {"curves": [{"property": "Colour", "keys": []}]}}])", "expected one of"},
    };
    for (const auto& c : cases) {
        const std::string errors = applyStates(animator, c.states);
        // Searched for as a part of the message, since the full text also says where in the data
        // the curve stands.
        EXPECT_NE(errors.find(c.expected), std::string::npos) << errors;
    }
}
