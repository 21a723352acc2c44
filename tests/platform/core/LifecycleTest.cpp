/*
 * Pins down the order in which a World calls its components: creation and enabling at once, start
 * before the first update, late updates after the updates, and destruction at the end of a frame.
 * A recording component writes its calls into one journal shared by the whole program, which the
 * fixture empties before a test. Tests change the world, play frames, and compare the journal with
 * the exact sequence expected, clearing it in between to look at one phase.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"

namespace {

using platform::Component;
using platform::GameObject;
using platform::World;

// Records every lifecycle call it gets, with the object's name, into one shared log.
std::vector<std::string>& journal() {
    // Lives from the first use to the end of the program, so entries would carry over to the next
    // test without the clearing in SetUp.
    static std::vector<std::string> calls;
    return calls;
}

class Recorder : public Component {
public:
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void onStart() override {
        note("start");
        // The count includes the component itself, so two recorders give 2. It shows that both
        // exist by the time the first one starts.
        othersSeenAtStart = static_cast<int>(world().findComponents<Recorder>().size());
    }
    void onUpdate() override { note("update"); }
    void onLateUpdate() override { note("late"); }
    void onDestroy() override { note("destroy"); }

    // -1 means that onStart has not run.
    int othersSeenAtStart = -1;

private:
    void note(const char* call) { journal().push_back(gameObject().name() + ":" + call); }
};

const platform::RegisterComponent<Recorder> registration{"LifecycleRecorder"};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { journal().clear(); }
    // 120 frames make a second, which the delayed destruction below counts on.
    void frame() { world.step(1.0 / 120.0); }
    World world;
};

TEST_F(LifecycleTest, CreationBeforeStartBeforeFirstTickWithLateTickAfterTicks) {
    auto& a = world.createObject("a");
    a.addComponent<Recorder>();
    auto& b = world.createObject("b");
    b.addComponent<Recorder>();
    EXPECT_EQ(journal(), (std::vector<std::string>{"a:create", "a:enable", "b:create", "b:enable"}));
    journal().clear();
    frame();
    EXPECT_EQ(journal(), (std::vector<std::string>{"a:start", "b:start", "a:update", "b:update", "a:late", "b:late"}));
    EXPECT_EQ(a.getComponent<Recorder>()->othersSeenAtStart, 2);
}

TEST_F(LifecycleTest, DisabledComponentsAndInactiveObjectsGetNoCalls) {
    auto& a = world.createObject("a");
    auto& recorder = a.addComponent<Recorder>();
    frame();
    journal().clear();
    recorder.setEnabled(false);
    frame();
    EXPECT_EQ(journal(), (std::vector<std::string>{"a:disable"}));
    journal().clear();
    recorder.setEnabled(true);
    a.setActive(false);
    frame();
    // Both entries come from the two calls before the frame. The frame adds nothing, because an
    // enabled component on an inactive object gets no update.
    EXPECT_EQ(journal(), (std::vector<std::string>{"a:enable", "a:disable"}));
}

TEST_F(LifecycleTest, ObjectCreatedInactiveIsCreatedOnFirstActivation) {
    auto& parent = world.createObject("parent");
    parent.setActive(false);
    // The child is active itself, but its parent is not, so even the create call waits until the
    // parent is activated.
    auto& child = world.createObject("child", &parent);
    child.addComponent<Recorder>();
    frame();
    EXPECT_TRUE(journal().empty());
    parent.setActive(true);
    frame();
    EXPECT_EQ(journal(), (std::vector<std::string>{"child:create", "child:enable", "child:start", "child:update",
                                                   "child:late"}));
}

TEST_F(LifecycleTest, DestructionTakesEffectAtEndOfFrameAndHandlesReadAbsent) {
    auto& a = world.createObject("a");
    a.addComponent<Recorder>();
    auto& child = world.createObject("child", &a);
    platform::Ref<GameObject> ref(&a);
    platform::Ref<GameObject> childRef(&child);
    // A reference to the component is checked as well as those to its object and the child, since
    // destroying the parent has to empty all three.
    platform::Ref<Recorder> componentRef(a.getComponent<Recorder>());
    frame();
    world.destroy(a);
    EXPECT_TRUE(ref); // still there until the frame ends
    journal().clear();
    frame();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(componentRef);
    // The object marked for destruction still plays its last frame in full; disable and destroy
    // follow the late update.
    EXPECT_EQ(journal(), (std::vector<std::string>{"a:update", "a:late", "a:disable", "a:destroy"}));
    // The slot is reused with a new generation: the old handle stays absent.
    auto& reused = world.createObject("reused");
    // The new object may sit in the old one's slot, yet the old handle must not find it.
    EXPECT_FALSE(ref);
    EXPECT_EQ(world.resolveObject(reused.handle()), &reused);
}

TEST_F(LifecycleTest, DelayedDestruction) {
    auto& a = world.createObject("a");
    platform::Ref<GameObject> ref(&a);
    world.destroy(a, 0.5);
    // 59 frames come to about 0.492 s, just short of the delay; the 60th reaches 0.5 s.
    for (int i = 0; i < 59; ++i) {
        frame();
    }
    EXPECT_TRUE(ref);
    frame();
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, ComponentSpawnedDuringTickStartsNextFrame) {
    class Spawner : public Component {
    public:
        void onUpdate() override {
            // Without the flag each update would create another object, and the journal of the
            // second frame would hold more than one.
            if (!spawned) {
                spawned = true;
                world().createObject("spawned").addComponent<Recorder>();
            }
        }
        bool spawned = false;
    };
    // The class is local to this test, so it is registered here. Being static, the registration
    // lasts beyond the test and is made once.
    static const platform::RegisterComponent<Spawner> spawnerRegistration{"LifecycleSpawner"};
    world.createObject("spawner").addComponent<Spawner>();
    frame();
    // Creating and enabling happen inside the spawner's update, while start and the first update
    // wait for the next frame.
    EXPECT_EQ(journal(), (std::vector<std::string>{"spawned:create", "spawned:enable"}));
    journal().clear();
    frame();
    EXPECT_EQ(journal(), (std::vector<std::string>{"spawned:start", "spawned:update", "spawned:late"}));
}

} // namespace
