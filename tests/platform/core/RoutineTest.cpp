/*
 * Runs coroutine routines on a component and checks the exact frame on which each of their steps
 * happens. The component writes a note with the current frame count at every step, and the tests
 * compare the whole list, so both order and timing are pinned. A routine runs up to its first wait
 * as soon as it is started, and later parts run while the world is stepped. Calls delayed by
 * method name go through the same notes. Time advances by a fixed step, which lets waits in
 * seconds be counted in frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"

namespace {

using platform::Routine;
using platform::WaitEndOfFrame;
using platform::WaitFrame;
using platform::WaitSeconds;

// At this step 60 frames make half a second and 30 frames a quarter.
constexpr double kStep = 1.0 / 120.0;

// Notes the frame on which each step of its routines ran.
class Sequencer : public platform::Component {
public:
    std::vector<std::string> notes;

    // The frame count is read when the note is made, so "f1@1" means that the step ran during the
    // first world step. Notes made before any step carry 0.
    void note(const std::string& what) { notes.push_back(what + "@" + std::to_string(time().frameCount)); }

    Routine waitsSeconds() {
        note("begin");
        co_await WaitSeconds{0.5};
        note("half-second");
    }
    Routine waitsFrames() {
        note("f0");
        co_await WaitFrame{};
        note("f1");
        co_await WaitFrame{};
        note("f2");
    }
    Routine waitsEndOfFrame() {
        co_await WaitEndOfFrame{};
        note("end-of-frame");
    }
    Routine child() {
        note("child-begin");
        co_await WaitFrame{};
        note("child-end");
    }
    Routine parent() {
        note("parent-begin");
        co_await child();
        note("parent-after-child");
    }
    // Has no end of its own, so when it stops running, something outside has stopped it.
    Routine forever() {
        for (;;) {
            note("tick");
            co_await WaitFrame{};
        }
    }
    void Win() { note("win"); }

    // Makes the method reachable by its text name, which the delayed calls use instead of a
    // pointer.
    static void describe(platform::Describer<Sequencer>& d) { d.method("Win", &Sequencer::Win); }
};

// Also notes its late frame ticks, to place end-of-frame waits against them.
class LateSequencer : public Sequencer {
public:
    void onLateUpdate() override { note("late"); }
};

const platform::RegisterComponent<Sequencer> registration{"RoutineSequencer"};
const platform::RegisterComponent<LateSequencer> lateRegistration{"RoutineLateSequencer"};

class RoutineTest : public ::testing::Test {
protected:
    Sequencer& make() { return world.createObject("s").addComponent<Sequencer>(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.step(kStep);
        }
    }
    platform::World world;
};

TEST_F(RoutineTest, WaitSecondsResumesOnTheFrameTheTimeIsReached) {
    auto& s = make();
    frames(1);
    // Begun after one frame, so the first note carries 1. Sixty steps of 1/120 make 0.5 seconds,
    // and the wait ends on frame 61, not one later.
    s.startRoutine(s.waitsSeconds());
    frames(60);
    EXPECT_EQ(s.notes, (std::vector<std::string>{"begin@1", "half-second@61"}));
}

TEST_F(RoutineTest, WaitFrameResumesOncePerFrame) {
    auto& s = make();
    s.startRoutine(s.waitsFrames());
    // Two waits need two frames. The third shows that a finished routine adds nothing more.
    frames(3);
    EXPECT_EQ(s.notes, (std::vector<std::string>{"f0@0", "f1@1", "f2@2"}));
}

TEST_F(RoutineTest, EndOfFrameComesAfterLateTicks) {
    auto& s = world.createObject("late").addComponent<LateSequencer>();
    frames(1);
    // Drops the late tick of the first frame, leaving just the frame in which the wait ends.
    s.notes.clear();
    s.startRoutine(s.waitsEndOfFrame());
    frames(1);
    EXPECT_EQ(s.notes, (std::vector<std::string>{"late@2", "end-of-frame@2"}));
}

TEST_F(RoutineTest, AwaitingARoutineWaitsForItToFinish) {
    auto& s = make();
    // The child starts within the same call as the parent, hence two notes at frame 0. When the
    // child ends on frame 1, the parent goes on in that same frame without losing one.
    s.startRoutine(s.parent());
    frames(2);
    EXPECT_EQ(s.notes, (std::vector<std::string>{"parent-begin@0", "child-begin@0", "child-end@1",
                                                 "parent-after-child@1"}));
}

TEST_F(RoutineTest, RoutinesStopWithTheirOwnersObject) {
    // The first pass leaves its object behind, inactive. The count of running routines must still
    // be zero in the second pass, so nothing of the first may linger.
    for (bool destroy : {false, true}) {
        auto& s = make();
        auto handle = s.startRoutine(s.forever());
        frames(2);
        EXPECT_TRUE(world.routines().isRunning(handle));
        if (destroy) {
            world.destroy(s.gameObject());
        } else {
            s.gameObject().setActive(false);
        }
        frames(2);
        EXPECT_FALSE(world.routines().isRunning(handle)) << (destroy ? "destroyed" : "deactivated");
        EXPECT_EQ(world.routines().runningCount(), 0u);
    }
}

TEST_F(RoutineTest, DelayedCallsByNameFireOnceAndCanBeCancelled) {
    auto& s = make();
    frames(1);
    s.invoke("Win", 0.25);
    EXPECT_TRUE(s.isInvoking("Win"));
    // A delay of 0.25 seconds is 30 frames. Asked for at frame 1, the call is due on frame 31, so
    // after 29 more frames it must still be waiting.
    frames(29);
    EXPECT_TRUE(s.notes.empty());
    frames(1);
    EXPECT_EQ(s.notes, (std::vector<std::string>{"win@31"}));
    EXPECT_FALSE(s.isInvoking("Win"));

    s.notes.clear();
    s.invoke("Win", 0.1);
    s.cancelInvoke("Win");
    // The cancelled call was due after about 12 frames, so 30 are enough for it to have shown up.
    frames(30);
    EXPECT_TRUE(s.notes.empty());
}

} // namespace
