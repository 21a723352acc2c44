/*
 * Places watches around a walking object and counts how often their callbacks run as the world is
 * stepped. A watch is a subject, a centre, a range, a way of measuring distance and a callback.
 * Adding it does not run the callback; the distance is judged when the world steps, so a test adds
 * watches, steps frames and then reads its counters. The fixture holds one world, whose own watch
 * system and one walker are shared by the helpers. A watch that has fired is spent and no longer
 * counts as waiting.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/ProximityWatch.h"
#include "platform/core/World.h"

namespace {

using platform::GameObject;
using platform::ProximityWatch;
using platform::Vec3;
using Reach = ProximityWatch::Reach;

class ProximityWatchTest : public ::testing::Test {
protected:
    void frame() { world.step(1.0 / 120.0); }

    // The callback keeps a reference to the counter, so the counter has to outlive the watch.
    // Leaving out the subject means the walker.
    ProximityWatch::Id watch(Vec3 centre, float range, Reach reach, int& fired, GameObject* subject = nullptr) {
        return watches.add({subject != nullptr ? subject : &walker, centre, range, reach, [&fired] { ++fired; }});
    }

    // The world must be declared first: the two references below are initialised from it in
    // declaration order.
    platform::World world;
    ProximityWatch& watches = world.system<ProximityWatch>();
    GameObject& walker = world.createObject("Walker");
};

TEST_F(ProximityWatchTest, AWatchFiresOnceWhenItsSubjectComesWithinItsReach) {
    struct Case {
        const char* what;
        Vec3 centre;
        float range;
        Reach reach;
        bool fires;
    };
    // The walker stays at the origin, so the centre alone sets the distance. For (1, 20, 0), Space
    // measures about 20.02 and misses a range of 3, while Ground ignores the height and measures
    // 1. For (-2, 0, 2) with range 2, Ground measures about 2.83 and misses, while Square takes x
    // and z separately, both exactly 2, and hits. The range itself counts as inside. (9, 0, -9)
    // lies about 12.73 away, just under 13.
    const Case cases[] = {
        {"exactly at its range", {3, 0, 0}, 3, Reach::Space, true},
        {"just beyond it", {3.01f, 0, 0}, 3, Reach::Space, false},
        {"near on the ground, far above", {1, 20, 0}, 3, Reach::Space, false},
        {"far above, measured on the ground", {1, 20, 0}, 3, Reach::Ground, true},
        {"on the corner of a square", {-2, 0, 2}, 2, Reach::Square, true},
        {"the same on the ground is too far", {-2, 0, 2}, 2, Reach::Ground, false},
        {"in another cell, reaching across", {9, 0, -9}, 13, Reach::Space, true},
        {"far away", {500, 0, 500}, 5, Reach::Space, false},
        {"covering the whole level", {5000, 0, 0}, 6000, Reach::Ground, true},
    };
    // Sized once before any watch is added: the callbacks hold references to the elements, and
    // growing the vector would leave them dangling.
    std::vector<int> fired(std::size(cases), 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        watch(cases[i].centre, cases[i].range, cases[i].reach, fired[i]);
    }
    frame();
    // The walker is still in range on this second frame, so a watch that was not spent by firing
    // would count 2.
    frame();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(fired[i], cases[i].fires ? 1 : 0) << cases[i].what;
    }
}

TEST_F(ProximityWatchTest, WatchesWaitForTheirOwnSubjectAndCanBeCancelled) {
    GameObject& other = world.createObject("Other");
    other.transform().setPosition({100, 0, 100});
    int mine = 0;
    int theirs = 0;
    int cancelled = 0;
    // Both objects stand where the other one's watch is centred, so a watch that accepted any
    // object would fire on the first frame.
    watch({100, 0, 100}, 1, Reach::Space, mine);
    watch({0, 0, 0}, 1, Reach::Space, theirs, &other);
    const ProximityWatch::Id dropped = watch({100, 0, 100}, 1, Reach::Space, cancelled);
    frame();
    EXPECT_EQ(mine + theirs + cancelled, 0) << "each waits for its own subject";

    watches.cancel(dropped);
    EXPECT_FALSE(watches.waiting(dropped));
    // Half a unit from the centre, within the range of 1 that the live watch and the cancelled one
    // share.
    walker.transform().setPosition({100.5f, 0, 100});
    frame();
    EXPECT_EQ(mine, 1);
    EXPECT_EQ(cancelled, 0);
    // What remains is the watch on the other object: one has fired and one was cancelled.
    EXPECT_EQ(watches.waitingCount(), 1u);

    world.destroy(other);
    // Destruction completes as a frame ends, so the second step is the one that runs with the
    // subject already gone.
    frame();
    frame();
    EXPECT_EQ(theirs, 0) << "a gone subject comes near nothing";
}

TEST_F(ProximityWatchTest, AWatchThatFiresMayAddAnother) {
    int first = 0;
    int second = 0;
    // The callback adds a watch to the system that is calling it, at a spot the walker already
    // occupies. The new watch could therefore fire at once if the running pass picked it up.
    watches.add({&walker, {0, 0, 0}, 1, Reach::Space, [&] {
                     ++first;
                     watch({0, 0, 0}, 1, Reach::Space, second);
                 }});
    frame();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0) << "added while firing: checked from the next frame";
    frame();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

} // namespace
