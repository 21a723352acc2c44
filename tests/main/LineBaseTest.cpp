/*
 * Tests the start base, which holds the line before a run and lowers it to the floor. While held,
 * the line is the base's child, disabled and kinematic, and the camera follower is off, so taps do
 * nothing. LaunchBase makes the dust, ends the menu music and starts the sinking; once down, the
 * base lets go and the line can take its start tap. The base has taken hold by the end of the
 * first frame, so the tests launch it after that.
 */
#include <gtest/gtest.h>

#include "MainLineTestScene.h"
#include "interfaces/MenuMusic.h"
#include "main/CameraFollower.h"
#include "main/LineBase.h"

namespace Tessaro::main {
namespace {

using namespace testing_support;
using platform::Vec3;

// Allows 0.001 on each axis, as positions that pass through parent transforms and stepped time
// carry rounding.
void expectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

// The line resting on a start base 2.01 above the floor, the camera on a rig. The base
// stands under a stage placed off the origin, so that its local and world positions differ.
class LineBaseTest : public LineScene {
protected:
    static constexpr Vec3 kBaseAt{0, 1.01f, 0};
    // The base is 2 high, so its top is at 1.01 + 1 = 2.01, and the line sits 0.5 above that.
    static constexpr Vec3 kLineAt{0, 2.51f, 0};

    LineBase* base = nullptr;
    CameraFollower* follower = nullptr;

    void makeLevel(bool menuMusic) {
        floorUpTo(50);
        if (menuMusic) {
            // An empty object with this name is enough; the launch is expected to remove it.
            world.createObject(interfaces::MenuMusic::kObjectName);
        }
        makeLine([&](MainLine& l) {
            l.transform().setPosition(kLineAt);
            platform::GameObject& rig = world.createObject("CameraRig");
            camera->transform().setParent(&rig, false);
            follower = &rig.addComponent<CameraFollower>();
            follower->Player = &l;
        });
        platform::GameObject& stage = world.createObject("Stage");
        stage.transform().setPosition({3, 1, -2});
        platform::GameObject& object = box("Base", kBaseAt, {2, 2, 2});
        // Parented after it was placed, so the base keeps its world position; its local one
        // becomes (-3, 0.01, 2).
        object.transform().setParent(&stage);
        base = &object.addComponent<LineBase>();
    }

    // Looks through root objects, as the dust hangs under neither the base nor the line. Dust
    // already marked for destruction counts as gone.
    platform::GameObject* dust() const {
        for (platform::GameObject* root : world.rootObjects()) {
            if (root->name() == "Dust" && !root->destroyRequested()) {
                return root;
            }
        }
        return nullptr;
    }
    // Four conditions joined, so a false result may mean that just one was undone. The release
    // test therefore checks each by itself as well.
    bool held() const {
        return lineObject->transform().parent() == &base->gameObject() && !line->enabled() &&
               lineObject->getComponent<platform::Rigidbody>()->isKinematic() && !follower->enabled();
    }
};

TEST_F(LineBaseTest, TheBaseHoldsTheLineUntilItHasSunkThenReleasesItToItsStartTap) {
    makeLevel(true);
    frame();
    EXPECT_TRUE(held());
    frames(20, quickTap());
    EXPECT_FALSE(line->start) << "a held line takes no start tap";
    const Vec3 rigAt = follower->transform().position();
    seconds(1);
    EXPECT_TRUE(held());
    expectNear(follower->transform().position(), rigAt, "the rig waits");

    // Read before the launch, because the line sinks from then on and the dust is placed from this
    // height.
    const Vec3 lineAt = lineObject->transform().position();
    base->LaunchBase();
    platform::GameObject* launchDust = dust();
    ASSERT_NE(launchDust, nullptr);
    expectNear(launchDust->transform().position(), lineAt + Vec3{0, 0.5f, 0}, "dust above the line, in the world");
    expectNear(launchDust->transform().forward(), {0, -1, 0}, "dust turned 90 degrees about x");

    seconds(0.75);
    EXPECT_EQ(world.findObject(interfaces::MenuMusic::kObjectName), nullptr) << "the menu music stops";
    EXPECT_TRUE(held()) << "still sinking";
    EXPECT_LT(base->transform().position().y, kBaseAt.y);
    // 0.75 + 0.76 = 1.51 seconds after the launch, the sinking must be over.
    seconds(0.76);
    EXPECT_FALSE(held());
    EXPECT_EQ(lineObject->transform().parent(), nullptr);
    EXPECT_EQ(base->transform().childCount(), 0u);
    EXPECT_TRUE(line->enabled());
    EXPECT_FALSE(lineObject->getComponent<platform::Rigidbody>()->isKinematic());
    EXPECT_TRUE(follower->enabled());
    // Sunk straight down in the world, however its stage stands.
    expectNear(base->transform().position(), kBaseAt - Vec3{0, 2.01f, 0}, "sunk base");
    expectNear(lineObject->transform().eulerAngles(), line->mainObjects.TurnForward1, "line turned to its heading");
    // The base ends at 1.01 - 2.01 = -1, its top level with the floor, and the line at 2.51 - 2.01
    // = 0.5. The wider tolerance leaves the freed line room to settle.
    EXPECT_NEAR(lineObject->transform().position().y, kLineAt.y - 2.01f, 0.05f) << "the line came down with it";

    // Launched once per scene.
    base->LaunchBase();
    EXPECT_EQ(dust(), launchDust);
    // 3.51 seconds after the first launch. Dust from a second launch would be 2 seconds old and
    // still be found.
    seconds(2);
    EXPECT_EQ(dust(), nullptr) << "the dust is gone 3 seconds after the launch";
    EXPECT_EQ(lineObject->transform().parent(), nullptr);
    EXPECT_TRUE(line->enabled());

    frame(press());
    frame();
    EXPECT_TRUE(line->start) << "the released line takes its start tap";
}

TEST_F(LineBaseTest, ALevelEnteredWithoutTheMenuMusicLaunchesAllTheSame) {
    makeLevel(false);
    frame();
    base->LaunchBase();
    seconds(1.6);
    EXPECT_FALSE(held());
    frame(press());
    EXPECT_TRUE(line->start);
}

} // namespace
} // namespace Tessaro::main
