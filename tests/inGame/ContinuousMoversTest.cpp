/*
 * Checks components that keep changing an object over many frames: roads that rise, objects that
 * grow, rotators and followers. The pieces are built by make, with their fields filled in while
 * the object is inactive, and the tests then advance the world and read transforms and state
 * fields back. The line's position starts a rise or a growth, and the revival tests first report a
 * checkpoint so that a crash and revival can put the piece back. Rotators and followers need no
 * line at all; they are judged by the angle or distance covered after a given number of steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RevivalScene.h"
#include "inGame/ObjectFollower.h"
#include "inGame/Rotator.h"
#include "inGame/UpRoad.h"
#include "inGame/UpSize.h"

namespace Tessaro::inGame {
namespace {

using namespace Collections::testing_support;
using Collections::CheckPointTrigger;
using platform::GameObject;
using platform::Quat;
using platform::Vec3;

class ContinuousMoversTest : public RevivalScene {
protected:
    // The level is made after the base set-up and before any piece, so the line exists when a test
    // reads its position or runs it.
    void SetUp() override {
        RevivalScene::SetUp();
        makeLevel();
    }

    // Level data is applied before the creation call: the object is made inactive, given
    // its component and fields by CONFIGURE, then activated.
    template <class T, class Configure>
    T& make(Vec3 position, Configure configure) {
        GameObject& object = world.createObject("Mover");
        object.setActive(false);
        // The position must be in place before activation, because a road lowers itself from the
        // position it has at that moment.
        object.transform().setPosition(position);
        T& mover = object.addComponent<T>();
        configure(mover);
        object.setActive(true);
        return mover;
    }

    // Callers pass the raised position. The piece lowers itself by updis when it is created, so a
    // road made at {20, 2, 0} waits at {20, 0, 0} and later rises back by 2.
    UpRoad& road(Vec3 position, bool oldVersion, float diffdis, float needtime = 0.1f) {
        return make<UpRoad>(position, [&](UpRoad& r) {
            r.oldVersion = oldVersion;
            r.diffdis = diffdis;
            r.needtime = needtime;
            r.updis = {0, 2, 0};
        });
    }

    // The scale loses upsca at creation: a default scale of 1 becomes 1 - 2 = -1 in y, and growing
    // brings it back to 1.
    UpSize& grower(Vec3 position, float diffdis, float needtime = 0.1f) {
        return make<UpSize>(position, [&](UpSize& s) {
            s.diffdis = diffdis;
            s.needtime = needtime;
            s.upsca = {0, 2, 0};
        });
    }

    Vec3 linePosition() const { return lineObject->transform().position(); }

    // Calls the revival directly instead of going through a button press, then runs one frame
    // before the caller looks at the pieces.
    void crashAndRevive() {
        crash();
        line->GameRevival();
        frame();
    }

    // Reports the line's entry by hand, so the checkpoint counts as reached wherever the line is
    // at that moment.
    void reachCheckpointAt(float x) {
        CheckPointTrigger& point = checkpoint(x);
        world.sendTriggerEnter(point.gameObject(), platform::Contact{nullptr, lineObject, ""});
    }
};

TEST_F(ContinuousMoversTest, TheRoadRisesWhenTheLineComesWithinItsDistanceInSpaceOrOnTheGround) {
    struct Case {
        const char* what;
        bool oldVersion;
        Vec3 lineOffset; // line minus the lowered road
        bool rises;
    };
    // With oldVersion off the full distance counts: {1, 5, 0} is about 5.1 away and fails against
    // 2. With it on, height is ignored and the same offset measures 1. The limit itself is
    // included, as the first case shows.
    const Case cases[] = {
        {"exactly the distance away", false, {2, 0, 0}, true},
        {"just beyond it", false, {2.01f, 0, 0}, false},
        {"near on the ground but high above", false, {1, 5, 0}, false},
        {"high above, measured on the ground", true, {1, 5, 0}, true},
        {"far below, measured on the ground", true, {0, -30, 1.5f}, true},
        {"beyond it on the ground", true, {0, 0, 2.5f}, false},
    };
    frames(5);
    // The line has to stay at this position until the pieces are checked: the case at exactly 2
    // has no margin for movement.
    const Vec3 at = linePosition();
    std::vector<UpRoad*> roads;
    for (const Case& c : cases) {
        // Adding 2 in y cancels the lowering at creation, so the waiting piece lies at the line's
        // position minus the offset, and the line is exactly lineOffset away from it.
        roads.push_back(&road(at - c.lineOffset + Vec3{0, 2, 0}, c.oldVersion, 2));
        EXPECT_LT(distance(roads.back()->transform().position(), at - c.lineOffset), 1e-5f) << "lowered at creation";
    }
    frame();
    for (std::size_t i = 0; i < roads.size(); ++i) {
        // Unentered stays true while the piece waits and turns false when the rise starts, hence
        // the negation.
        EXPECT_EQ(!roads[i]->Unentered, cases[i].rises) << cases[i].what;
    }
}

TEST_F(ContinuousMoversTest, TheRoadRisesOverItsTimeAndARevivalLowersItToRiseAgain) {
    // Measured on the ground with a distance of 1, the piece at x 20 should start once the line
    // reaches x 19. The rise lasts 0.5 seconds.
    UpRoad& piece = road({20, 2, 0}, true, 1, 0.5f);
    startRun();
    // The checkpoint is reached before the piece starts, so there is one for the rise to attach to
    // and for the revival to return to.
    reachCheckpointAt(3);
    runTo(18);
    EXPECT_TRUE(piece.Unentered);
    EXPECT_EQ(piece.transform().position().y, 0);
    // Stops in the first frame in which the rise has started; the limit of 100 keeps a piece that
    // does not start from hanging the test.
    for (int i = 0; i < 100 && piece.Unentered; ++i) {
        frame();
    }
    // The start is expected at 20 - 1 = 19, and the upper bound leaves a little room because the
    // line advances in whole frames.
    EXPECT_GE(lineX(), 19);
    EXPECT_LT(lineX(), 19.2f);
    EXPECT_EQ(piece.EnterValue, (Vec3{20, 0, 0}));
    // Half of the 0.5 second rise from y 0 to 2: the easing is symmetric, so the height there is
    // 1.
    seconds(0.25);
    EXPECT_NEAR(piece.transform().position().y, 1, 0.1f) << "in-out-sine, halfway";
    EXPECT_NE(piece.TargetCheckPoint.get(), nullptr);

    crashAndRevive();
    EXPECT_TRUE(piece.Unentered);
    EXPECT_EQ(piece.transform().position(), (Vec3{20, 0, 0}));
    // Twice the rise time, so a rise left running after the revival would have moved the piece by
    // now.
    seconds(1);
    EXPECT_EQ(piece.transform().position(), (Vec3{20, 0, 0})) << "the rise was stopped";
    // The press sets the revived line running, and it must pass x 19 a second time to start the
    // piece again.
    frame(press());
    frame();
    runTo(21);
    seconds(0.5);
    EXPECT_FALSE(piece.Unentered);
    EXPECT_NEAR(piece.transform().position().y, 2, 1e-4f) << "risen again";
}

TEST_F(ContinuousMoversTest, WaitingPiecesHaveNoFrameTickAndAPieceSwitchedOffDoesNotRise) {
    frames(5);
    const Vec3 at = linePosition() + Vec3{0, 2, 0};
    UpRoad& off = road(at, false, 2);
    UpSize& grows = grower(at, 2);
    // Neither type asks for a per-frame update, so a waiting piece must notice the line by some
    // other means, which still has to respect the enabled switch.
    EXPECT_FALSE(off.componentType().flags.update);
    EXPECT_FALSE(grows.componentType().flags.update);
    // The lowered road is right at the line's position, so being switched off is the one thing
    // that holds it back.
    off.setEnabled(false);
    frame();
    EXPECT_TRUE(off.Unentered);
    off.setEnabled(true);
    frame();
    EXPECT_FALSE(off.Unentered) << "switched on again, it waits again";
    EXPECT_FALSE(grows.Entered);
}

TEST_F(ContinuousMoversTest, TheObjectGrowsInASquareWindowAroundIt) {
    struct Case {
        const char* what;
        Vec3 lineOffset;
        bool grows;
    };
    // The window is measured along x and z separately and ignores height. The corner {1, 0, 1} is
    // about 1.41 away in a straight line, so a round range of 1 would leave it out.
    const Case cases[] = {
        {"on the corner of the window", {1, 0, 1}, true},
        {"high above, inside it", {0.5f, 9, -0.5f}, true},
        {"just outside it", {1.01f, 0, 0}, false},
    };
    frames(5);
    const Vec3 at = linePosition();
    std::vector<UpSize*> growers;
    for (const Case& c : cases) {
        growers.push_back(&grower(at - c.lineOffset, 1));
        EXPECT_EQ(growers.back()->transform().localScale(), (Vec3{1, -1, 1})) << "shrunk at creation";
    }
    frame();
    for (std::size_t i = 0; i < growers.size(); ++i) {
        // Entered reads the other way round from what one might expect: it is true while the
        // object waits and false once growth has begun.
        EXPECT_EQ(!growers[i]->Entered, cases[i].grows) << cases[i].what;
    }
}

TEST_F(ContinuousMoversTest, TheObjectGrowsOverItsTimeAndARevivalShrinksItToGrowAgain) {
    UpSize& box = grower({20, 0.5f, 0}, 1, 0.5f);
    startRun();
    reachCheckpointAt(3);
    runTo(18);
    EXPECT_TRUE(box.Entered);
    for (int i = 0; i < 100 && box.Entered; ++i) {
        frame();
    }
    EXPECT_GE(lineX(), 19);
    // EnterScale keeps the shrunk scale from which the growth started, and that is the scale the
    // revival restores below.
    EXPECT_EQ(box.EnterScale, (Vec3{1, -1, 1}));
    seconds(0.25);
    EXPECT_NEAR(box.transform().localScale().y, 0, 0.15f) << "in-out-sine, halfway from -1 to 1";
    crashAndRevive();
    EXPECT_TRUE(box.Entered);
    seconds(1);
    EXPECT_EQ(box.transform().localScale(), (Vec3{1, -1, 1})) << "back to its scale before the growth, stopped";
    frame(press());
    frame();
    runTo(21);
    seconds(0.5);
    EXPECT_NEAR(box.transform().localScale().y, 1, 1e-4f) << "grown again";
}

TEST_F(ContinuousMoversTest, ARotatorTurnsAboutItsOwnAxisAtItsRateWhateverTheFrameRate) {
    for (const double step : {1.0 / 120.0, 1.0 / 40.0}) {
        // A rate of 60 turns a minute is 360 degrees a second, so 0.25 seconds make a quarter
        // turn.
        Rotator& spinner = make<Rotator>({0, 5, 0}, [](Rotator& r) {
            r.rpm = 60;
            r.axis = {1, 0, 0};
        });
        const Quat start = Quat::euler(0, 90, 0);
        spinner.transform().setRotation(start);
        // Adding 0.5 before the cast rounds to the nearest step count, 30 at 120 steps a second
        // and 10 at 40, so a quotient slightly below the whole number does not lose a step.
        const int perQuarter = static_cast<int>(0.25 / step + 0.5);
        for (int i = 0; i < perQuarter; ++i) {
            world.step(step);
        }
        // Multiplying on the right turns about the object's own axis. The start is yawed by 90
        // degrees, so a turn about the world's x would give a different result and fail.
        EXPECT_LT(platform::angleBetween(spinner.transform().rotation(), start * Quat::angleAxis(90, {1, 0, 0})), 0.1f)
            << "a quarter turn about its own x, at " << 1 / step << " fps";
        for (int i = 0; i < 3 * perQuarter; ++i) {
            world.step(step);
        }
        EXPECT_LT(platform::angleBetween(spinner.transform().rotation(), start), 0.1f) << "one turn a second";
        world.destroy(spinner.gameObject());
    }
}

TEST_F(ContinuousMoversTest, AFollowerWithNoSmoothingSitsOnTheObjectIgnoringItsOffsets) {
    GameObject& leader = world.createObject("Leader");
    leader.transform().setPositionAndRotation({4, 5, 6}, Quat::euler(10, 20, 30));
    ObjectFollower& follower = make<ObjectFollower>({0, 0, 0}, [&](ObjectFollower& f) {
        // With a smoothing time of 0 the follower must land on {4, 5, 6}; had the Position offset
        // counted, it would be {5, 6, 7}.
        f.FollowObject = &leader;
        f.SmoothTime = 0;
        f.Position = {1, 1, 1};
        f.Rotation = {0, 45, 0};
    });
    frame();
    EXPECT_EQ(follower.transform().position(), (Vec3{4, 5, 6}));
    EXPECT_LT(platform::angleBetween(follower.transform().rotation(), leader.transform().rotation()), 0.01f);
}

TEST_F(ContinuousMoversTest, AFollowerClosesOnItsOffsetTargetWithoutOvershootTurningTheShortWay) {
    GameObject& leader = world.createObject("Leader");
    leader.transform().setPositionAndRotation({10, 0, 0}, Quat::euler(0, 5, 0));
    ObjectFollower& follower = make<ObjectFollower>({0, 0, 0}, [&](ObjectFollower& f) {
        f.FollowObject = &leader;
        f.Position = {0, 1, 0};
        f.Rotation = {0, 5, 0};
    });
    // The target yaw is 5 + 5 = 10 degrees. From 350 the short way is 20 degrees through 0, the
    // long way 340 through 180, so the two are easy to tell apart.
    follower.transform().setEulerAngles({0, 350, 0});
    float lastX = 0;
    for (int i = 0; i < 240; ++i) {
        frame();
        const Vec3 at = follower.transform().position();
        // Each x must be at least the previous one and no more than 10, so neither a step back nor
        // an overshoot can hide between frames.
        ASSERT_GE(at.x, lastX);
        ASSERT_LE(at.x, 10 + 1e-4f) << "overshot at frame " << i;
        lastX = at.x;
        const float yaw = follower.transform().eulerAngles().y;
        ASSERT_TRUE(yaw >= 349.9f || yaw <= 10.1f) << "turned the long way: " << yaw << " at frame " << i;
    }
    EXPECT_LT(distance(follower.transform().position(), Vec3{10, 1, 0}), 1e-3f);
    EXPECT_LT(platform::angleBetween(follower.transform().rotation(), Quat::euler(0, 10, 0)), 0.05f);
}

TEST_F(ContinuousMoversTest, AFollowersPositionAndOrientationKeepVelocitiesOfTheirOwn) {
    GameObject& leader = world.createObject("Leader");
    leader.transform().setPositionAndRotation({10, 0, 0}, Quat::euler(0, 90, 0));
    // Turning off one kind of smoothing leaves that part of the transform untouched rather than
    // snapping it: this follower stays at the origin while it turns, and the other moves without
    // turning.
    ObjectFollower& turning = make<ObjectFollower>({0, 0, 0}, [&](ObjectFollower& f) {
        f.FollowObject = &leader;
        f.SmoothPosition = false;
    });
    ObjectFollower& moving = make<ObjectFollower>({0, 0, 0}, [&](ObjectFollower& f) {
        f.FollowObject = &leader;
        f.SmoothRotation = false;
    });
    frames(10);
    EXPECT_EQ(turning.Velocity, Vec3::zero());
    EXPECT_GT(turning.AngularVelocity.length(), 0);
    EXPECT_EQ(turning.transform().position(), Vec3::zero());
    EXPECT_EQ(moving.AngularVelocity, Vec3::zero());
    EXPECT_GT(moving.Velocity.length(), 0);
    EXPECT_EQ(moving.transform().rotation(), Quat::identity());
}

} // namespace
} // namespace Tessaro::inGame
