/*
 * Drives a PhysicsWorld directly, without game objects, and checks poses, velocities, ray tests
 * and contact reports. Small helpers build body descriptions; run steps the world and hands the
 * reports of each step to a Recorder, which stores them under a running step number. The reports
 * must be taken after each step, because they describe that step alone. The later tests compare
 * whole runs instead: a level added at once against one queried after each body, and two runs with
 * the same input.
 */
#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace platform {
namespace {

// Seconds per step, so 120 steps simulate one second.
constexpr float kStep = 1.0f / 120.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The key comes back in reports and ray hits, so each body in a test gets its own. Fields not set
// here, such as mass, keep the defaults of BodyDesc.
BodyDesc box(BodyKind kind, PhysicsVector position, PhysicsVector size, std::uint64_t key) {
    BodyDesc desc;
    desc.kind = kind;
    desc.shape.size = size;
    desc.pose.position = position;
    desc.key = key;
    return desc;
}

// A unit box standing upright, as the line's body does.
BodyDesc uprightBody(PhysicsVector position, std::uint64_t key) {
    BodyDesc desc = box(BodyKind::Dynamic, position, {1, 1, 1}, key);
    desc.locks.rotation = {true, true, true};
    return desc;
}

// Leaves the kind at its default; a test that needs a dynamic or kinematic sphere sets it on the
// result.
BodyDesc sphereTrigger(PhysicsVector position, float radius, std::uint64_t key) {
    BodyDesc desc;
    desc.shape.kind = ShapeKind::Sphere;
    desc.shape.radius = radius;
    desc.pose.position = position;
    desc.trigger = true;
    desc.key = key;
    return desc;
}

// Looks on both sides, so a test need not know which body of the pair the report names first.
bool involves(const ContactReport& report, std::uint64_t key) {
    return report.firstKey == key || report.secondKey == key;
}

// Keeps every report with the step it came in, checking as it records that each pair
// alternates begin and end (never two begins in a row).
struct Recorder {
    struct Entry {
        int step;
        ContactReport report;
    };
    std::vector<Entry> entries;

    void take(int step, const std::vector<ContactReport>& reports) {
        for (const ContactReport& report : reports) {
            if (report.event != ContactEvent::TriggerEnter) {
                // Searches backwards for the latest begin or end of the same pair. Trigger entries
                // are passed over, because they have no matching end and would upset the
                // alternation.
                const auto previous = std::find_if(entries.rbegin(), entries.rend(), [&](const Entry& e) {
                    return e.report.first == report.first && e.report.second == report.second &&
                           e.report.event != ContactEvent::TriggerEnter;
                });
                // No earlier report counts as not touching, so the first report of a pair has to
                // be a begin; after that an end must follow a begin, and a begin an end.
                const bool wasTouching = previous != entries.rend() && previous->report.event == ContactEvent::CollisionBegin;
                EXPECT_EQ(wasTouching, report.event == ContactEvent::CollisionEnd) << "at step " << step;
            }
            entries.push_back({step, report});
        }
    }

    int count(ContactEvent event, std::uint64_t key) const {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const Entry& e) {
            return e.report.event == event && involves(e.report, key);
        }));
    }
};

// The clock belongs to the caller, so the step numbers go on counting over several calls and stay
// comparable within a test.
void run(PhysicsWorld& world, int steps, Recorder& recorder, int& clock) {
    for (int i = 0; i < steps; ++i) {
        world.step(kStep);
        recorder.take(clock++, world.reports());
    }
}

bool grounded(const PhysicsWorld& world, BodyId body) {
    // 0.5 reaches the underside of a unit box and 0.1 is the slack below it. The ray starts inside
    // the body itself, which gives no hit, so what it finds lies beneath. The body must exist,
    // since its pose is dereferenced unchecked.
    return world.rayTest(world.pose(body)->position, {0, -1, 0}, 0.5f + 0.1f).has_value();
}

TEST(PhysicsWorld, BodyFallsOntoTheFloorWithExactlyOneCollisionBegin) {
    PhysicsWorld world;
    world.addBody(box(BodyKind::Static, {0, -0.5f, 0}, {10, 1, 10}, 1));
    const BodyId body = world.addBody(uprightBody({0, 3, 0}, 2));
    Recorder recorder;
    int clock = 0;
    run(world, 4 * 120, recorder, clock);

    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].report.event, ContactEvent::CollisionBegin);
    EXPECT_EQ(recorder.entries[0].report.firstKey, 1u);
    EXPECT_EQ(recorder.entries[0].report.secondKey, 2u);
    EXPECT_NEAR(world.pose(body)->position[1], 0.5f, 0.02f) << "rests on the floor";
    EXPECT_TRUE(grounded(world, body));
}

TEST(PhysicsWorld, SlidingAlongAChainOfFloorBoxesBeginsAndEndsEachBoxInTurn) {
    PhysicsWorld world;
    constexpr int kBoxes = 6;
    for (int i = 0; i < kBoxes; ++i) {
        // Boxes 2 wide and 2 apart meet without a gap: box i covers x from 2i - 1 to 2i + 1. Their
        // keys start at 100 and so stay clear of the body's key 1.
        world.addBody(box(BodyKind::Static, {static_cast<float>(i) * 2.0f, -0.5f, 0}, {2, 1, 2}, 100 + i));
    }
    const BodyId body = world.addBody(uprightBody({0, 0.5f, 0}, 1));
    Recorder recorder;
    int clock = 0;
    run(world, 30, recorder, clock);
    ASSERT_EQ(recorder.count(ContactEvent::CollisionBegin, 100), 1);

    // Moved by direct displacement, as the line is: 0.05 per step onto the last box alone.
    for (int i = 0; i < 200; ++i) {
        // Starts from the current pose, so the height and rotation that the simulation produced
        // are kept and x alone changes. Two hundred shifts of 0.05 make 10.
        BodyPose pose = *world.pose(body);
        pose.position[0] += 0.05f;
        ASSERT_TRUE(world.setPose(body, pose));
        run(world, 1, recorder, clock);
    }
    EXPECT_NEAR(world.pose(body)->position[0], 10.0f, 1e-3f);
    EXPECT_NEAR(world.velocity(body)[0], 0.0f, 1e-4f) << "displacement is no velocity";
    for (int i = 0; i < kBoxes; ++i) {
        EXPECT_EQ(recorder.count(ContactEvent::CollisionBegin, 100 + i), 1) << "box " << i;
        EXPECT_EQ(recorder.count(ContactEvent::CollisionEnd, 100 + i), i < kBoxes - 1 ? 1 : 0) << "box " << i;
    }
    // Each new box begins before the one behind ends: the body spans the seam.
    for (int i = 1; i < kBoxes; ++i) {
        // The step of the first matching report, or -1 if there is none; the counts checked above
        // say that each one looked up here exists.
        const auto stepOf = [&](ContactEvent event, std::uint64_t key) {
            const auto found = std::find_if(recorder.entries.begin(), recorder.entries.end(), [&](const Recorder::Entry& e) {
                return e.report.event == event && involves(e.report, key);
            });
            return found == recorder.entries.end() ? -1 : found->step;
        };
        // Key 99 + i is the box behind. The body reaches box i with its centre at 2i - 1.5 and
        // leaves the box behind at 2i - 0.5, a distance of 1, or about 20 steps of 0.05.
        EXPECT_LE(stepOf(ContactEvent::CollisionBegin, 100 + i), stepOf(ContactEvent::CollisionEnd, 99 + i));
    }
}

TEST(PhysicsWorld, RunningOffAnEdgeLosesTheGroundAtTheEdgeAndEndsTheContactOnceClear) {
    PhysicsWorld world;
    world.addBody(box(BodyKind::Static, {0, -0.5f, 0}, {10, 1, 10}, 1)); // top face ends at x = 5
    const BodyId body = world.addBody(uprightBody({3, 0.5f, 0}, 2));
    Recorder recorder;
    int clock = 0;
    run(world, 30, recorder, clock);

    bool endSeen = false;
    // The limit keeps a missing end from looping forever. From x = 3 the trailing face clears the
    // edge after about 125 moves of 0.02, far below 1000 steps.
    while (!endSeen && clock < 1000) {
        BodyPose pose = *world.pose(body);
        pose.position[0] += 0.02f;
        world.setPose(body, pose);
        // The ray sees the moved body at once, before any step.
        EXPECT_EQ(grounded(world, body), pose.position[0] < 5.0f) << "x = " << pose.position[0];
        // The size before the step shows whether this step reported something; whatever comes
        // first after the landing must be the end of the contact.
        const std::size_t before = recorder.entries.size();
        run(world, 1, recorder, clock);
        if (recorder.entries.size() > before) {
            ASSERT_EQ(recorder.entries.back().report.event, ContactEvent::CollisionEnd);
            endSeen = true;
            EXPECT_FALSE(grounded(world, body));
            // Half the body's width puts the last touch at 5 + 0.5; the 0.05 lets the end come up
            // to two moves early.
            EXPECT_GE(world.pose(body)->position[0], 5.5f - 0.05f) << "ends once the footprint left the floor";
        }
    }
    EXPECT_TRUE(endSeen);
}

TEST(PhysicsWorld, AVelocityChangeThrowsEveryMassToTheSameHeight) {
    std::vector<float> peaks;
    for (float mass : {0.05f, 1.0f, 80.0f}) {
        PhysicsWorld world;
        world.addBody(box(BodyKind::Static, {0, -0.5f, 0}, {10, 1, 10}, 1));
        BodyDesc desc = uprightBody({0, 0.5f, 0}, 2);
        desc.mass = mass;
        const BodyId body = world.addBody(desc);
        // Half a second to settle, so each throw starts from rest on the floor.
        for (int i = 0; i < 60; ++i) {
            world.step(kStep);
        }
        // Adds the same speed whatever the mass. An equal impulse would throw the body of 80 far
        // lower than the one of 0.05.
        world.changeVelocity(body, {0, 10, 0});
        float peak = 0;
        // The top comes after about 1.02 seconds, well inside these two seconds.
        for (int i = 0; i < 240; ++i) {
            world.step(kStep);
            peak = std::max(peak, world.pose(body)->position[1]);
        }
        peaks.push_back(peak);
    }
    // 10 m/s against 9.81 m/s^2 rises about 5.1 m.
    EXPECT_NEAR(peaks[0], 0.5f + 100.0f / (2 * 9.81f), 0.15f);
    // The masses share the same steps and sampling, so their peaks can be held to a far tighter
    // tolerance than the formula above.
    EXPECT_NEAR(peaks[1], peaks[0], 1e-3f);
    EXPECT_NEAR(peaks[2], peaks[0], 1e-3f);
}

TEST(PhysicsWorld, KinematicBodyThroughASphereTriggerEntersOncePerPass) {
    PhysicsWorld world;
    const BodyId trigger = world.addBody(sphereTrigger({0, 0, 0}, 1.0f, 10));
    const BodyId mover = world.addBody(box(BodyKind::Kinematic, {-5, 0, 0}, {1, 1, 1}, 20));
    Recorder recorder;
    int clock = 0;
    // Sets 101 poses, 0.1 apart for a sweep of 10, with a step after each. Box and sphere overlap
    // while x is within 1.5 of the centre (0.5 + 1), about 30 steps of each pass, of which one
    // alone may report.
    const auto sweep = [&](float from, float to) {
        for (int i = 0; i <= 100; ++i) {
            world.setPose(mover, BodyPose{{from + (to - from) * static_cast<float>(i) / 100.0f, 0, 0}, {0, 0, 0, 1}});
            run(world, 1, recorder, clock);
        }
    };
    sweep(-5, 5);
    ASSERT_EQ(recorder.entries.size(), 1u);
    const ContactReport& entry = recorder.entries[0].report;
    EXPECT_EQ(entry.event, ContactEvent::TriggerEnter);
    EXPECT_EQ(entry.first, trigger);
    EXPECT_EQ(entry.second, mover);
    sweep(5, -5);
    EXPECT_EQ(recorder.count(ContactEvent::TriggerEnter, 10), 2) << "leaving and entering again reports again";
}

TEST(PhysicsWorld, MovedStaticTriggerStillReports) {
    PhysicsWorld world;
    const BodyId trigger = world.addBody(sphereTrigger({0, 5, 0}, 0.5f, 10));
    BodyDesc resting = box(BodyKind::Dynamic, {0, 0, 0}, {1, 1, 1}, 20);
    // There is no floor in this world, so gravity would carry the body away before the trigger
    // arrives.
    resting.useGravity = false;
    world.addBody(resting);
    Recorder recorder;
    int clock = 0;
    for (int i = 0; i <= 50; ++i) {
        // The static trigger does the moving here and the dynamic body rests. The sphere comes
        // down from 5 to 0 and meets the box's top at 0.5 when its centre is at 1.
        world.setPose(trigger, BodyPose{{0, 5.0f - 0.1f * static_cast<float>(i), 0}, {0, 0, 0, 1}});
        run(world, 1, recorder, clock);
    }
    EXPECT_EQ(recorder.count(ContactEvent::TriggerEnter, 10), 1);
}

TEST(PhysicsWorld, PairsWithoutAMovingBodyNeverReport) {
    PhysicsWorld world;
    // The five bodies all overlap or touch around the origin, which makes ten pairs. Two of them
    // may report: the trigger with each kinematic body, once each over the ten steps.
    world.addBody(box(BodyKind::Static, {0, 0, 0}, {2, 2, 2}, 1));
    world.addBody(box(BodyKind::Static, {0.5f, 0, 0}, {2, 2, 2}, 2));
    world.addBody(sphereTrigger({0, 0, 0}, 1.0f, 3));
    world.addBody(box(BodyKind::Kinematic, {0, 0.5f, 0}, {1, 1, 1}, 4));    // solid on static: no collision
    world.addBody(box(BodyKind::Kinematic, {0, -0.5f, 0}, {1, 1, 1}, 5));   // kinematic with kinematic: none
    Recorder recorder;
    int clock = 0;
    run(world, 10, recorder, clock);
    ASSERT_EQ(recorder.entries.size(), 2u) << "only the trigger sees the two kinematic bodies";
    EXPECT_EQ(recorder.count(ContactEvent::TriggerEnter, 3), 2);
}

TEST(PhysicsWorld, KinematicBodyPushesADynamicOne) {
    PhysicsWorld world;
    world.addBody(box(BodyKind::Static, {0, -0.5f, 0}, {40, 1, 40}, 1));
    const BodyId pusher = world.addBody(box(BodyKind::Kinematic, {-2, 0.5f, 0}, {1, 1, 1}, 2));
    const BodyId pushed = world.addBody(uprightBody({0, 0.5f, 0}, 3));
    for (int i = 0; i < 120; ++i) {
        // The pose is set afresh for every step, 0.05 further each time, which amounts to 6 per
        // second.
        world.setPose(pusher, BodyPose{{-2.0f + 0.05f * static_cast<float>(i), 0.5f, 0}, {0, 0, 0, 1}});
        world.step(kStep);
    }
    // The pusher's front face ends at 4.45, so a unit box that was pushed and not passed through
    // has its centre near 4.95 or beyond.
    EXPECT_GT(world.pose(pushed)->position[0], 4.0f) << "kept ahead of the pusher that reached x = 3.95";
}

TEST(PhysicsWorld, RayTestsHitTriggersOnlyWhenTheWorldSaysSo) {
    PhysicsWorld world;
    world.addBody(box(BodyKind::Static, {0, -0.5f, 0}, {10, 1, 10}, 1));
    world.addBody(sphereTrigger({0, 2, 0}, 0.5f, 2));
    EXPECT_TRUE(world.raysHitTriggers());

    const std::optional<RayHit> throughTrigger = world.rayTest({0, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(throughTrigger);
    EXPECT_EQ(throughTrigger->key, 2u);
    // The sphere's top is at 2 + 0.5, so the ray from 5 travels 2.5.
    EXPECT_NEAR(throughTrigger->distance, 2.5f, 1e-3f);
    EXPECT_NEAR(throughTrigger->normal[1], 1.0f, 1e-3f);

    world.setRaysHitTriggers(false);
    // This direction has a length of 2 and still has to find the floor at y = 0, so callers need
    // not normalise it.
    const std::optional<RayHit> floor = world.rayTest({0, 5, 0}, {0, -2, 0}, 10);
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->key, 1u);
    EXPECT_NEAR(floor->point[1], 0.0f, 1e-3f);
    // The floor's top is 5 below the start, so a ray of 4.9 stops just short.
    EXPECT_FALSE(world.rayTest({0, 5, 0}, {0, -1, 0}, 4.9f)) << "the length bounds the ray";
    EXPECT_FALSE(world.rayTest({0, -0.5f, 0}, {0, -1, 0}, 10)) << "no hit from inside a body";
}

TEST(PhysicsWorld, BadRaysMissQuietly) {
    PhysicsWorld world;
    world.addBody(box(BodyKind::Static, {0, 0, 0}, {10, 1, 10}, 1));
    struct Case {
        PhysicsVector origin;
        PhysicsVector direction;
        float length;
    };
    // One bad value per case: a zero direction, a negative length, a NaN in length, origin and
    // direction, and an infinite length. The rest of each ray is good and would hit the box below,
    // so a miss is due to the bad value.
    for (const Case& c : {Case{{0, 5, 0}, {0, 0, 0}, 10}, Case{{0, 5, 0}, {0, -1, 0}, -1},
                          Case{{0, 5, 0}, {0, -1, 0}, kNaN}, Case{{kNaN, 5, 0}, {0, -1, 0}, 10},
                          Case{{0, 5, 0}, {0, kNaN, 0}, 10},
                          Case{{0, 5, 0}, {0, -1, 0}, std::numeric_limits<float>::infinity()}}) {
        EXPECT_FALSE(world.rayTest(c.origin, c.direction, c.length));
    }
}

TEST(PhysicsWorld, DisablingEndsContactsAndEnablingBeginsAnew) {
    PhysicsWorld world;
    const BodyId floor = world.addBody(box(BodyKind::Static, {0, -0.5f, 0}, {10, 1, 10}, 1));
    const BodyId body = world.addBody(uprightBody({0, 0.5f, 0}, 2));
    Recorder recorder;
    int clock = 0;
    run(world, 10, recorder, clock);
    ASSERT_EQ(recorder.count(ContactEvent::CollisionBegin, 1), 1);

    world.setEnabled(floor, false);
    world.setEnabled(floor, true); // off and on between two steps still ends the old contact
    run(world, 1, recorder, clock);
    EXPECT_EQ(recorder.count(ContactEvent::CollisionEnd, 1), 1);
    // The same single step reports both the end of the old contact and the start of the new one.
    EXPECT_EQ(recorder.count(ContactEvent::CollisionBegin, 1), 2);

    world.setEnabled(body, false);
    run(world, 1, recorder, clock);
    // The body's second end: the first came from switching the floor off and on, this one from
    // disabling the body itself.
    EXPECT_EQ(recorder.count(ContactEvent::CollisionEnd, 2), 2);
    EXPECT_FALSE(world.rayTest({0, 3, 0}, {0, -1, 0}, 10)->key == 2u) << "a disabled body is out of ray tests";
    // Read after the step that followed the disabling, then compared exactly, since a body that
    // takes no part in the steps must not change by even a rounding error.
    const float restingY = world.pose(body)->position[1];
    run(world, 60, recorder, clock);
    EXPECT_EQ(world.pose(body)->position[1], restingY) << "a disabled body does not move";
}

TEST(PhysicsWorld, RemovedBodiesReadAsAbsentAndTheirPairsEndSilently) {
    PhysicsWorld world;
    const BodyId floor = world.addBody(box(BodyKind::Static, {0, -0.5f, 0}, {10, 1, 10}, 1));
    const BodyId body = world.addBody(uprightBody({0, 0.5f, 0}, 2));
    world.step(kStep);
    ASSERT_EQ(world.reports().size(), 1u);

    world.removeBody(body);
    EXPECT_FALSE(world.contains(body));
    // An absent body has no pose to give, so the optional must be checked wherever the body may be
    // gone.
    EXPECT_FALSE(world.pose(body));
    world.setPose(body, BodyPose{}); // calls on an absent body do nothing
    world.step(kStep);
    // The pair was touching until the removal, yet the next step reports no end for it. Disabling
    // differs: there the end is reported.
    EXPECT_TRUE(world.reports().empty());

    const BodyId reused = world.addBody(uprightBody({0, 0.5f, 0}, 3));
    // The slot is taken again, so the index alone does not identify a body. The rest of the id
    // changes, which keeps an old handle from reaching the newcomer.
    EXPECT_EQ(reused.index, body.index);
    EXPECT_NE(reused, body);
    EXPECT_FALSE(world.contains(body)) << "a stale handle stays absent after its slot is reused";
    EXPECT_TRUE(world.contains(floor));
    EXPECT_EQ(world.bodyCount(), 2u);
}

TEST(PhysicsWorld, BadSizesAndPosesNeverBreakTheWorld) {
    PhysicsWorld world;
    world.addBody(box(BodyKind::Static, {0, -0.5f, 0}, {10, 1, 10}, 1));
    // Zero, negative and NaN sizes in a single box; the ball below adds a negative radius and,
    // though dynamic, a mass of zero.
    const BodyId flat = world.addBody(box(BodyKind::Static, {0, 1, 0}, {0, -2, kNaN}, 2));
    BodyDesc ball = sphereTrigger({0, 1, 0}, -1.0f, 3);
    ball.kind = BodyKind::Dynamic;
    ball.mass = 0.0f;
    const BodyId badBall = world.addBody(ball);
    const BodyId lost = world.addBody(uprightBody({kNaN, 2, 0}, 4));
    const BodyId body = world.addBody(uprightBody({3, 0.5f, 0}, 5));

    EXPECT_EQ(world.pose(lost)->position, (PhysicsVector{0, 0, 0})) << "a NaN start becomes the origin";
    const BodyPose before = *world.pose(body);
    EXPECT_FALSE(world.setPose(body, BodyPose{{0, kNaN, 0}, {0, 0, 0, 1}}));
    // The position in this pose is good and the rotation alone is bad. The pose must be refused as
    // a whole, so the body may not take over y = 1.
    EXPECT_FALSE(world.setPose(body, BodyPose{{0, 1, 0}, {kNaN, 0, 0, 1}}));
    EXPECT_EQ(world.pose(body)->position, before.position);
    EXPECT_TRUE(world.setPose(flat, BodyPose{{0, 2, 0}, {0, 0, 0, 0}})) << "a zero rotation means none";
    world.setShape(flat, BodyShape{ShapeKind::Sphere, {}, kNaN, {kNaN, 0, 0}});
    world.setGravity({0, kNaN, 0});
    // A gravity with NaN in it is refused and the earlier value stays in force.
    EXPECT_EQ(world.gravity()[1], -9.81f);
    world.setVelocity(badBall, {kNaN, 0, 0});

    for (int i = 0; i < 240; ++i) {
        world.step(kStep);
    }
    // All four bodies must still have finite positions after two seconds, the good one included,
    // since a NaN could spread from one body to another through contacts.
    for (const BodyId id : {flat, badBall, lost, body}) {
        const BodyPose pose = *world.pose(id);
        for (float v : pose.position) {
            EXPECT_TRUE(std::isfinite(v));
        }
    }
    EXPECT_NEAR(world.pose(body)->position[1], 0.5f, 0.02f);
}

TEST(PhysicsWorld, FrozenAxesAndGravitySwitchHoldTheirAxes) {
    PhysicsWorld world;
    world.addBody(box(BodyKind::Static, {0, -0.5f, 0}, {10, 1, 10}, 1));
    BodyDesc floating = uprightBody({0, 3, 0}, 2);
    floating.useGravity = false;
    // Locks x alone, leaving y and z to show that the other axes still move freely.
    floating.locks.position = {true, false, false};
    const BodyId hover = world.addBody(floating);
    // Both stand with their centre past the floor's edge at x = 5.
    const BodyId free = world.addBody(box(BodyKind::Dynamic, {5.2f, 0.5f, 0}, {1, 1, 1}, 3));
    // Stands 3 away from the free box along z, so the two never support or push each other at the
    // start.
    const BodyId upright = world.addBody(uprightBody({5.2f, 0.5f, 3}, 4));

    world.setVelocity(hover, {5, 0, 1});
    // The locked part of the velocity is dropped when it is set, before a step has run.
    EXPECT_EQ(world.velocity(hover)[0], 0.0f);
    for (int i = 0; i < 120; ++i) {
        world.step(kStep);
    }
    EXPECT_EQ(world.pose(hover)->position[0], 0.0f);
    EXPECT_NEAR(world.pose(hover)->position[1], 3.0f, 1e-6f) << "no gravity";
    EXPECT_NEAR(world.pose(hover)->position[2], 1.0f, 1e-3f);
    // Component 3 is w, the cosine of half the turn: 1 when upright, and below 0.99 once the box
    // has tipped by more than about 16 degrees.
    EXPECT_LT(world.pose(free)->rotation[3], 0.99f) << "a free box tips over the edge";
    EXPECT_EQ(world.pose(upright)->rotation, (PhysicsQuaternion{0, 0, 0, 1}));

    world.setGravity({0, 0, 0});
    // Turned on while the world's gravity is zero and the world's value changed after that, so the
    // body must follow the current gravity and not the one in force at the switch.
    world.setUseGravity(hover, true);
    world.setGravity({0, -20, 0});
    EXPECT_EQ(world.gravity(), (PhysicsVector{0, -20, 0}));
    world.step(kStep);
    // One step from vertical rest: -20 / 120, about -0.167.
    EXPECT_NEAR(world.velocity(hover)[1], -20.0f * kStep, 1e-4f);
}

TEST(PhysicsWorld, ResizedShapesCollideAtTheirNewSize) {
    PhysicsWorld world;
    const BodyId floor = world.addBody(box(BodyKind::Static, {0, -0.5f, 0}, {10, 1, 10}, 1));
    BodyDesc floating = uprightBody({0, 2, 0}, 2);
    // Keeps the body hanging at 2, clear of the floor, until the floor grows to it.
    floating.useGravity = false;
    world.addBody(floating);
    Recorder recorder;
    int clock = 0;
    run(world, 5, recorder, clock);
    ASSERT_TRUE(recorder.entries.empty());

    // The floor grows upwards around its centre until it reaches the body's underside at 1.5.
    world.setShape(floor, BodyShape{ShapeKind::Box, {10, 4.2f, 10}, 0.5f, {}});
    // A height of 4.2 around the centre at -0.5 puts the top at 1.6, so the floor reaches 0.1 into
    // the body and one step is enough for a begin.
    run(world, 1, recorder, clock);
    EXPECT_EQ(recorder.count(ContactEvent::CollisionBegin, 1), 1);
    EXPECT_TRUE(world.rayTest({0, 5, 0}, {0, -1, 0}, 3.3f)) << "ray tests see the grown box";
}

// A level spins thousands of gems every frame: a sphere turned about its centre keeps its
// bounds, so the move must not reach the broad phase, while every move that changes them does.
TEST(PhysicsWorld, OnlyMovesThatChangeABodysBoundsReachTheBroadPhase) {
    // A quarter turn has a half angle of 45 degrees, whose sine and cosine are both the square
    // root of 0.5.
    const float half = std::sqrt(0.5f);
    const PhysicsQuaternion quarterAboutY{0, half, 0, half};
    const PhysicsQuaternion quarterAboutX{half, 0, 0, half};
    struct Case {
        const char* what;
        BodyKind kind;
        ShapeKind shape;
        PhysicsVector centre; // of the shape, in the body's frame
        BodyPose move;
        bool reachesBroadPhase;
        PhysicsVector foundAt; // where a ray from above meets the body afterwards
    };
    // Two rows rely on the turn for their ray to hit. The centre at z = 2 swings to x = 2. The box
    // reaches 0.25 along z before the turn and 1.5 after it, so a ray at z = 1.2 meets it only
    // when turned.
    const Case cases[] = {
        {"static sphere turned about y", BodyKind::Static, ShapeKind::Sphere, {}, {{}, quarterAboutY}, false, {}},
        {"static sphere turned about x", BodyKind::Static, ShapeKind::Sphere, {}, {{}, quarterAboutX}, false, {}},
        {"kinematic sphere turned", BodyKind::Kinematic, ShapeKind::Sphere, {}, {{}, quarterAboutY}, false, {}},
        {"sphere turned about a point off its centre", BodyKind::Static, ShapeKind::Sphere, {0, 0, 2},
         {{}, quarterAboutY}, true, {2, 0, 0}},
        {"long box turned", BodyKind::Static, ShapeKind::Box, {}, {{}, quarterAboutY}, true, {0, 0, 1.2f}},
        {"sphere shifted", BodyKind::Static, ShapeKind::Sphere, {}, {{3, 0, 0}, {0, 0, 0, 1}}, true, {3, 0, 0}},
    };
    for (const Case& c : cases) {
        PhysicsWorld world;
        // Whatever its kind and shape, each case stays a trigger, so the closing ray test depends
        // on rays hitting triggers by default.
        BodyDesc desc = sphereTrigger({0, 0, 0}, 0.5f, 7);
        desc.kind = c.kind;
        desc.shape.kind = c.shape;
        desc.shape.size = {3, 1, 0.5f};
        desc.shape.centre = c.centre;
        const BodyId body = world.addBody(desc);
        world.step(kStep); // the static tree is built
        // The counter is read after the step, so the work of adding the body is not counted
        // against the move.
        const std::uint64_t before = world.broadphaseUpdates();

        ASSERT_TRUE(world.setPose(body, c.move)) << c.what;
        EXPECT_EQ(world.broadphaseUpdates() != before, c.reachesBroadPhase) << c.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(world.pose(body)->rotation[i], c.move.rotation[i], 1e-6f) << c.what << ": the turn is kept";
        }
        // Takes x and z from foundAt and starts at y = 5, above each of the shapes.
        const PhysicsVector above{c.foundAt[0], 5, c.foundAt[2]};
        const std::optional<RayHit> hit = world.rayTest(above, {0, -1, 0}, 10);
        ASSERT_TRUE(hit.has_value()) << c.what;
        EXPECT_EQ(hit->key, 7u) << c.what;
    }
}

// A road of boxes with gaps, laid in path order as a level arrives, with a trigger over every
// tenth box and a decoration box beside every seventh.
std::vector<BodyDesc> roadLevel() {
    std::vector<BodyDesc> level;
    for (int i = 0; i < 400; ++i) {
        const auto x = static_cast<float>(i);
        // Boxes 0.9 long at a spacing of 1 leave gaps of 0.1. With i below 400, the key ranges
        // from 1000, 3000 and 5000 cannot overlap.
        level.push_back(box(BodyKind::Static, {x, -0.5f, 0}, {0.9f, 1, 2}, 1000 + static_cast<std::uint64_t>(i)));
        if (i % 10 == 5) {
            // The sphere reaches down to y = 0.8, into the way of a runner whose top is at about
            // 1.
            level.push_back(sphereTrigger({x, 1.2f, 0}, 0.4f, 3000 + static_cast<std::uint64_t>(i)));
        }
        if (i % 7 == 3) {
            level.push_back(box(BodyKind::Static, {x, 0.5f, 2.5f}, {0.8f, 3, 0.8f}, 5000 + static_cast<std::uint64_t>(i)));
        }
    }
    return level;
}

struct RoadRun {
    // Holds two casts of the same rays one after the other, the first before the runners start and
    // the second after they stop.
    std::vector<std::optional<RayHit>> rays;
    std::vector<ContactReport> reports;
    std::vector<BodyPose> poses;
};

void castRays(const PhysicsWorld& world, std::vector<std::optional<RayHit>>& out) {
    // A spacing of 0.37 does not line up with boxes 1 apart, so the rays fall on boxes, in gaps
    // and near edges. The z values -0.7 and 0.3 lie over the road, and 2.6 over the decoration
    // boxes.
    for (float x = -0.8f; x < 401.0f; x += 0.37f) {
        for (float z : {-0.7f, 0.3f, 2.6f}) {
            out.push_back(world.rayTest({x, 4, z}, {0, -1, 0}, 6));
        }
    }
}

// LOADED adds the whole level before anything asks; otherwise every body is queried as it comes.
RoadRun playRoad(bool loaded) {
    PhysicsWorld world;
    for (const BodyDesc& desc : roadLevel()) {
        world.addBody(desc);
        if (!loaded) {
            // The answer is not used. Asking after each body is the one difference between the two
            // kinds of run.
            world.rayTest({0, 4, 0}, {0, -1, 0}, 6);
        }
    }
    RoadRun run;
    std::vector<BodyId> runners;
    for (int i = 0; i < 4; ++i) {
        // Starts at x = 0, 90, 180 and 270, so no runner reaches the start of the next: each
        // covers at most about 45.
        runners.push_back(world.addBody(uprightBody({static_cast<float>(i) * 90.0f, 1.0f, 0.2f * static_cast<float>(i)}, 1 + static_cast<std::uint64_t>(i))));
    }
    castRays(world, run.rays);
    for (int step = 0; step < 900; ++step) {
        for (const BodyId runner : runners) {
            const PhysicsVector v = world.velocity(runner);
            // Restores the forward speed before every step, so friction and the gaps cannot stop a
            // runner, and keeps the vertical speed, so that falling and landing stay with the
            // simulation. 900 steps at 6 per second give 45.
            world.setVelocity(runner, {6, v[1], 0});
        }
        world.step(kStep);
        run.reports.insert(run.reports.end(), world.reports().begin(), world.reports().end());
    }
    castRays(world, run.rays);
    for (const BodyId runner : runners) {
        run.poses.push_back(*world.pose(runner));
    }
    return run;
}

TEST(PhysicsWorld, ALevelLoadedAtOnceMeetsAndAnswersRaysAsOneQueriedBodyByBody) {
    const RoadRun loaded = playRoad(true);
    const RoadRun built = playRoad(false);
    ASSERT_EQ(loaded.rays.size(), built.rays.size());
    int hits = 0;
    for (std::size_t i = 0; i < loaded.rays.size(); ++i) {
        ASSERT_EQ(loaded.rays[i].has_value(), built.rays[i].has_value()) << "ray " << i;
        if (loaded.rays[i]) {
            ++hits;
            EXPECT_EQ(loaded.rays[i]->key, built.rays[i]->key) << "ray " << i;
            EXPECT_EQ(loaded.rays[i]->point, built.rays[i]->point) << "ray " << i;
            EXPECT_EQ(loaded.rays[i]->distance, built.rays[i]->distance) << "ray " << i;
        }
    }
    // Two runs of misses would also agree, so at least half of the rays must hit something. The
    // report counts below guard the contact comparison in the same way.
    EXPECT_GT(hits, static_cast<int>(loaded.rays.size()) / 2);
    EXPECT_GT(std::count_if(loaded.reports.begin(), loaded.reports.end(),
                            [](const ContactReport& r) { return r.event == ContactEvent::TriggerEnter; }),
              10);
    EXPECT_GT(loaded.reports.size(), 200u);
    // Reports are compared as a whole list, so their order has to match as well as their content.
    EXPECT_EQ(loaded.reports, built.reports);
    for (std::size_t i = 0; i < loaded.poses.size(); ++i) {
        EXPECT_GT(loaded.poses[i].position[0], 40.0f + 90.0f * static_cast<float>(i)) << "runner " << i << " ran on";
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(loaded.poses[i].position[axis], built.poses[i].position[axis], 1e-4f) << "runner " << i;
        }
    }
}

TEST(PhysicsWorld, StaticBodiesAddedBetweenStepsMeetBodiesAtRestAndKeepTheirLastPose) {
    PhysicsWorld world;
    world.addBody(box(BodyKind::Static, {0, -0.5f, 0}, {20, 1, 20}, 1));
    world.addBody(uprightBody({0, 0.5f, 0}, 2));
    Recorder recorder;
    int clock = 0;
    run(world, 120, recorder, clock);
    ASSERT_EQ(recorder.entries.size(), 1u) << "resting on the floor";

    world.addBody(sphereTrigger({0, 0.5f, 0}, 0.3f, 10));
    // The near face is at 0.45 and the resting body's side at 0.5, so the two overlap by 0.05
    // without either having to move.
    world.addBody(box(BodyKind::Static, {0.7f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 11));
    const BodyId moved = world.addBody(box(BodyKind::Static, {5, 0.5f, 5}, {1, 1, 1}, 12));
    // Moved before a step has seen it, as the next body is removed before one has; the world must
    // go by the last state of each, not by how it was added.
    world.setPose(moved, BodyPose{{-5, 0.5f, 5}, {0, 0, 0, 1}});
    const BodyId dropped = world.addBody(box(BodyKind::Static, {5, 0.5f, -5}, {1, 1, 1}, 13));
    world.removeBody(dropped);
    // A single step has to bring the resting body together with what appeared around it, although
    // the body itself has not moved.
    run(world, 1, recorder, clock);

    EXPECT_EQ(recorder.count(ContactEvent::TriggerEnter, 10), 1);
    EXPECT_EQ(recorder.count(ContactEvent::CollisionBegin, 11), 1);
    // Looks where the box was first put. A length of 3 from y = 3 ends level with the floor's top,
    // while a box still standing there would be met at y = 1.
    EXPECT_FALSE(world.rayTest({5, 3, 5}, {0, -1, 0}, 3).has_value());
    const std::optional<RayHit> hit = world.rayTest({-5, 3, 5}, {0, -1, 0}, 3);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->key, 12u);
    EXPECT_FALSE(world.rayTest({5, 3, -5}, {0, -1, 0}, 3).has_value());
}

struct Trace {
    // Seven floats per body, three of position and then four of rotation, in the order the bodies
    // were added.
    std::vector<float> numbers;
    std::vector<ContactReport> reports;
};

Trace playScenario() {
    // A new world for each call, so nothing carries over from one run to the other.
    PhysicsWorld world;
    Trace trace;
    for (int i = 0; i < 8; ++i) {
        world.addBody(box(BodyKind::Static, {static_cast<float>(i) * 1.5f, -0.5f, 0}, {1.4f, 1, 3}, 100 + i));
    }
    world.addBody(sphereTrigger({4, 0.5f, 0}, 0.6f, 50));
    std::vector<BodyId> bodies;
    for (int i = 0; i < 5; ++i) {
        // Rotation is not locked here, so the boxes may tumble and strike each other, which makes
        // the end state sensitive to small differences.
        BodyDesc desc = box(BodyKind::Dynamic, {static_cast<float>(i) * 0.9f, 2.0f + static_cast<float>(i), 0.1f * static_cast<float>(i)},
                            {0.8f, 0.8f, 0.8f}, static_cast<std::uint64_t>(i + 1));
        bodies.push_back(world.addBody(desc));
    }
    for (int step = 0; step < 600; ++step) {
        if (step % 100 == 50) {
            // Kicks come at steps 50, 150 and so on to 550. Step / 100 runs from 0 to 5 and wraps
            // at five bodies, so the last kick goes to the first body again.
            world.changeVelocity(bodies[static_cast<std::size_t>(step / 100) % bodies.size()], {1.5f, 6, 0});
        }
        world.step(kStep);
        trace.reports.insert(trace.reports.end(), world.reports().begin(), world.reports().end());
    }
    for (const BodyId body : bodies) {
        const BodyPose pose = *world.pose(body);
        trace.numbers.insert(trace.numbers.end(), pose.position.begin(), pose.position.end());
        trace.numbers.insert(trace.numbers.end(), pose.rotation.begin(), pose.rotation.end());
    }
    return trace;
}

TEST(PhysicsWorld, SameInputsGiveTheSameResultsBitForBit) {
    const Trace first = playScenario();
    const Trace second = playScenario();
    // Two runs without a report would compare equal and prove little.
    EXPECT_FALSE(first.reports.empty());
    EXPECT_EQ(first.reports, second.reports);
    ASSERT_EQ(first.numbers.size(), second.numbers.size());
    // Compares bytes instead of values, so even 0.0 against -0.0 would count as a difference.
    EXPECT_EQ(0, std::memcmp(first.numbers.data(), second.numbers.data(), first.numbers.size() * sizeof(float)));
}

} // namespace
} // namespace platform
