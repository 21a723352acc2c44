/*
 * Checks the movers that animate an object when the line enters their volume: four chain movers
 * that play a list of steps, and MoveObjectUp, which raises an object once. The chain movers share
 * one set of parameterized tests, with a ChainCase hiding how each is configured, set and
 * measured. Most entries are sent straight to the volumes, which stand off the path, so the tests
 * decide the moment of entry and then step time on. Revivals go through a checkpoint entered the
 * same way beforehand, since a mover ties its reset to the checkpoint current at its entry.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "RevivalScene.h"
#include "inGame/MoveFade.h"
#include "inGame/MoveObjectUp.h"
#include "inGame/MovePosition.h"
#include "inGame/MoveRotate.h"
#include "inGame/MoveScale.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::inGame {
namespace {

using namespace Collections::testing_support;
using Collections::CheckPointTrigger;
using platform::GameObject;
using platform::Quat;
using platform::Vec3;

// One step as the table gives it; each mover turns it into its own Max.
struct Step {
    Vec3 value;
    float duration = 0;
    float wait = 0;
};

// How one of the four chain movers is set up and read. Values are Vec3 throughout: a
// position, Euler angles, a scale, or the alpha in percent in x.
struct ChainCase {
    // Also selects the row in targetsFor and becomes the test name suffix, so it must be unique
    // and hold only letters, digits or underscores.
    std::string name;
    Vec3 start;
    // Adds the mover to the volume, aims it at the driven object and copies the steps into the
    // mover's own list.
    std::function<ChainMover&(GameObject& volume, GameObject& driven, const std::vector<Step>& steps)> make;
    std::function<void(GameObject& driven, Vec3 value)> set;
    // How far the driven value is from the blend of FROM and TO at eased fraction F.
    std::function<float(const GameObject& driven, Vec3 from, Vec3 to, float f)> gap;
    // The eased fraction halfway through a timed step.
    float halfway = 0.5f;
    // Whether a body other than the line still makes the mover take on a checkpoint, though it
    // starts no movement.
    bool bindsOnStrangers = false;
};

// gtest finds this by argument-dependent lookup and prints the name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }

// Volumes stand away from the path: the tests say when the line enters them.
constexpr Vec3 kAside{-50, 50, 0};

float linearGap(Vec3 value, Vec3 from, Vec3 to, float f) { return distance(value, lerp(from, to, f)); }

// One row per chain mover. The rows for MovePosition and MoveScale leave out the last two members
// and so keep the defaults of 0.5 and false.
std::vector<ChainCase> chainCases() {
    return {
        {"MovePosition", {1, 2, 3},
         [](GameObject& volume, GameObject& driven, const std::vector<Step>& steps) -> ChainMover& {
             auto& mover = volume.addComponent<MovePosition>();
             mover.AnimationObject = &driven;
             for (const Step& step : steps) {
                 mover.Position.push_back({step.value, step.duration, step.wait});
             }
             return mover;
         },
         [](GameObject& driven, Vec3 value) { driven.transform().setPosition(value); },
         [](const GameObject& driven, Vec3 from, Vec3 to, float f) {
             return linearGap(driven.transform().position(), from, to, f);
         }},
        {"MoveRotate", {0, 350, 0},
         [](GameObject& volume, GameObject& driven, const std::vector<Step>& steps) -> ChainMover& {
             auto& mover = volume.addComponent<MoveRotate>();
             mover.AnimationObject = &driven;
             for (const Step& step : steps) {
                 mover.Rotate.push_back({step.value, step.duration, step.wait});
             }
             return mover;
         },
         [](GameObject& driven, Vec3 value) { driven.transform().setEulerAngles(value); },
         [](const GameObject& driven, Vec3 from, Vec3 to, float f) {
             // Compares orientations, not Euler angles, so that 350 and -10 degrees of yaw count
             // as the same.
             return platform::angleBetween(driven.transform().rotation(),
                                           platform::slerp(Quat::euler(from), Quat::euler(to), f));
         },
         0.5f, true},
        {"MoveScale", {1, 1, 1},
         [](GameObject& volume, GameObject& driven, const std::vector<Step>& steps) -> ChainMover& {
             auto& mover = volume.addComponent<MoveScale>();
             mover.AnimationObject = &driven;
             for (const Step& step : steps) {
                 mover.Sca.push_back({step.value, step.duration, step.wait});
             }
             return mover;
         },
         [](GameObject& driven, Vec3 value) { driven.transform().setLocalScale(value); },
         [](const GameObject& driven, Vec3 from, Vec3 to, float f) {
             return linearGap(driven.transform().localScale(), from, to, f);
         }},
        {"MoveFade", {100, 0, 0},
         [](GameObject& volume, GameObject& driven, const std::vector<Step>& steps) -> ChainMover& {
             auto& mover = volume.addComponent<MoveFade>();
             // This mover drives a renderer rather than a GameObject, so the driven object must
             // already have one.
             mover.AnimationObject = driven.getComponent<platform::MeshRenderer>();
             for (const Step& step : steps) {
                 // Only x carries a value here, as a percentage; y and z of the step are ignored.
                 mover.AlphaPercentage.push_back({step.value.x, step.duration, step.wait});
             }
             return mover;
         },
         [](GameObject& driven, Vec3 value) {
             driven.getComponent<platform::MeshRenderer>()->material()->setColor({0.2f, 0.4f, 0.6f, value.x / 100});
         },
         [](const GameObject& driven, Vec3 from, Vec3 to, float f) {
             // Adds the drift of the other three channels to the alpha error, so a fade that
             // touched the colour would exceed the tolerance too.
             const platform::Color color = driven.getComponent<platform::MeshRenderer>()->material()->color();
             // Red, green and blue stay as they were.
             return linearGap({color.a * 100, 0, 0}, from, to, f) + std::abs(color.r - 0.2f) +
                    std::abs(color.g - 0.4f) + std::abs(color.b - 0.6f);
         },
         0.75f}, // out-quad
    };
}

// Per case: B at the moment of entry (an instant step, listed second), then B to A over
// a second, a half-second pause, A to C over a second.
struct Targets {
    Vec3 a, b, c;
};

// Picks targets that differ from each other and from the start, so that each stage of the chain
// can be told apart. The last return serves MoveFade, the one name not tested for.
Targets targetsFor(const std::string& name) {
    if (name == "MovePosition") {
        return {{5, 2, 3}, {1, 6, 3}, {1, 2, 9}};
    }
    if (name == "MoveRotate") {
        return {{0, 30, 0}, {0, 10, 0}, {40, 30, 0}};
    }
    if (name == "MoveScale") {
        return {{2, 2, 2}, {1, 3, 1}, {0.5f, 0.5f, 0.5f}};
    }
    return {{20, 0, 0}, {50, 0, 0}, {0, 0, 0}};
}

class TimedMoversTest : public RevivalScene, public testing::WithParamInterface<ChainCase> {
protected:
    void SetUp() override {
        RevivalScene::SetUp();
        makeLevel();
    }

    // The driven object sits below a moved parent, so world and local values differ.
    GameObject& driven() {
        // With the parent at height 10, a world position of (1, 2, 3) is a local one of (1, -8,
        // 3), so a mover mixing up the two spaces would miss its target.
        GameObject& parent = world.createObject("Parent");
        parent.transform().setPosition({0, 10, 0});
        GameObject& object = world.createObject("Driven", &parent);
        // The renderer must exist before set runs, because the MoveFade case writes to its
        // material. The other cases do not look at it.
        object.addComponent<platform::MeshRenderer>().material()->setTransparent(true);
        GetParam().set(object, GetParam().start);
        return object;
    }

    ChainMover& mover(GameObject& object, const std::vector<Step>& steps) {
        GameObject& volume = world.createObject("Volume");
        volume.transform().setPosition(kAside);
        addTrigger(volume);
        return GetParam().make(volume, object, steps);
    }

    std::vector<Step> threeSteps() const {
        const Targets t = targetsFor(GetParam().name);
        // The instant step stands second on purpose, to show that its place in the list does not
        // matter. Its 0.0005 s is below the millisecond that already counts as timed, and its 3 s
        // wait would be plain to see if it were played.
        return {{t.a, 1, 0.5f}, {t.b, 0.0005f, 3}, {t.c, 1, 0}};
    }

    // Delivers the entry at once, without moving the body into the volume.
    void enter(ChainMover& volume, GameObject& body) {
        world.sendTriggerEnter(volume.gameObject(), platform::Contact{nullptr, &body, ""});
    }

    float gap(const GameObject& object, Vec3 from, Vec3 to, float f) const { return GetParam().gap(object, from, to, f); }
    // With both ends equal the blend is the value itself, whatever the fraction.
    float gap(const GameObject& object, Vec3 value) const { return gap(object, value, value, 0); }

    // Calls the revival directly instead of pressing continue, then runs one frame before anything
    // is checked.
    void crashAndRevive() {
        crash();
        line->GameRevival();
        frame();
    }
};

// Shared by all cases, so its unit follows the gap: a distance, an angle, or percentage points of
// alpha.
constexpr float kClose = 0.02f;

// Timeline from the entry: B at 0 s, halfway to A at 0.5, A at 1, still A when the pause ends at
// 1.5, halfway to C at 2, and C at 2.5.
TEST_P(TimedMoversTest, InstantStepsApplyAtEntryThenTheTimedStepsPlayBackToBack) {
    const Targets t = targetsFor(GetParam().name);
    GameObject& object = driven();
    ChainMover& chain = mover(object, threeSteps());
    startRun();
    enter(chain, *lineObject);
    EXPECT_TRUE(chain.Entered);
    EXPECT_LT(gap(object, t.b), kClose) << "the instant step, at once, whatever its place";
    seconds(0.5);
    // MovePosition is at (3, 4, 3) here, midway from (1, 6, 3) to (5, 2, 3). MoveFade eases out,
    // so half the time gives 1 - 0.5 * 0.5 = 0.75 of the way, and alpha has gone from 50 to 27.5
    // percent.
    EXPECT_LT(gap(object, t.b, t.a, GetParam().halfway), kClose);
    seconds(0.5);
    EXPECT_LT(gap(object, t.a), kClose);
    seconds(0.5);
    EXPECT_LT(gap(object, t.a), kClose) << "its pause; the instant step's 3 s add none";
    seconds(0.5);
    EXPECT_LT(gap(object, t.a, t.c, GetParam().halfway), kClose);
    seconds(0.5);
    EXPECT_LT(gap(object, t.c), kClose);
    // One more frame for the sequence to end before the tween system is asked about it.
    frame();
    EXPECT_FALSE(world.system<platform::TweenSystem>().isActive(chain.sequence));
}

TEST_P(TimedMoversTest, ARevivalStopsTheChainAndPutsTheEntryValueBack) {
    GameObject& object = driven();
    ChainMover& chain = mover(object, threeSteps());
    CheckPointTrigger& point = checkpoint(3);
    startRun();
    // Makes this the line's checkpoint, both for the revival and for the mover to find at its
    // entry.
    world.sendTriggerEnter(point.gameObject(), platform::Contact{nullptr, lineObject, ""});
    crashAndRevive();
    EXPECT_LT(gap(object, GetParam().start), kClose) << "a revival before any entry changes nothing";

    frame(press());
    frame();
    enter(chain, *lineObject);
    EXPECT_EQ(chain.TargetCheckPoint.get(), &point);
    seconds(0.5);
    crashAndRevive();
    EXPECT_LT(gap(object, GetParam().start), kClose);
    // Longer than the 2 s the chain had left of its 2.5, so a chain still playing would have
    // reached its end by now.
    seconds(3);
    EXPECT_LT(gap(object, GetParam().start), kClose) << "the chain was stopped, not finished";
    // The one entry added one listener, and it stays on the checkpoint after the revival.
    EXPECT_EQ(point.OnRevival.runtimeListenerCount(), 1u);
}

TEST_P(TimedMoversTest, AStoppedLineBindsWithoutPlayingAndOtherBodiesDoNothingButMoveRotatesBinding) {
    GameObject& object = driven();
    ChainMover& chain = mover(object, threeSteps());
    CheckPointTrigger& point = checkpoint(3);
    startRun();
    world.sendTriggerEnter(point.gameObject(), platform::Contact{nullptr, lineObject, ""});

    GameObject& stranger = world.createObject("Stranger");
    enter(chain, stranger);
    // Written as an equality so that one line covers both expectations: bound for MoveRotate, not
    // bound for the others.
    EXPECT_EQ(chain.TargetCheckPoint.get() == &point, GetParam().bindsOnStrangers);
    // Cleared so that the last check proves the stopped line did the binding, not the stranger
    // before it.
    chain.TargetCheckPoint.reset();

    line->Is_Stop = true;
    enter(chain, *lineObject);
    // The stop covers just the moment of entry, so the second that follows shows that the chain
    // was not merely held back until the line was released.
    line->Is_Stop = false;
    seconds(1);
    EXPECT_FALSE(chain.Entered);
    EXPECT_LT(gap(object, GetParam().start), kClose);
    EXPECT_EQ(chain.TargetCheckPoint.get(), &point);
}

// The steps advance in the tween system, so the component type must not ask for a per-frame
// update.
TEST_P(TimedMoversTest, TheChainMoversHaveNoFrameTick) {
    GameObject& object = driven();
    EXPECT_FALSE(mover(object, threeSteps()).componentType().flags.update);
}

INSTANTIATE_TEST_SUITE_P(ChainMovers, TimedMoversTest, testing::ValuesIn(chainCases()),
                         [](const testing::TestParamInfo<ChainCase>& info) { return info.param.name; });

class MovePositionTest : public RevivalScene {
protected:
    void SetUp() override {
        RevivalScene::SetUp();
        makeLevel();
    }
};

TEST_F(MovePositionTest, AStepOfExactlyAMillisecondIsTimedAndWithoutEnterValueOnRevivalTheObjectStaysWhereItStopped) {
    GameObject& object = world.createObject("Driven");
    GameObject& volume = world.createObject("Volume");
    volume.transform().setPosition(kAside);
    addTrigger(volume);
    auto& mover = volume.addComponent<MovePosition>();
    mover.AnimationObject = &object;
    // The first step sits exactly on the limit between instant and timed, and goes below the
    // starting height so that its effect is easy to tell from the next step's rise.
    mover.Position = {{{0, -4, 0}, 0.001f, 0}, {{0, 10, 0}, 1, 0}};
    mover.EnterValueOnRevival = false;
    CheckPointTrigger& point = checkpoint(3);
    startRun();
    world.sendTriggerEnter(point.gameObject(), platform::Contact{nullptr, lineObject, ""});
    world.sendTriggerEnter(volume, platform::Contact{nullptr, lineObject, ""});
    EXPECT_EQ(object.transform().position().y, 0) << "a millisecond is a timed step";
    frame();
    EXPECT_NEAR(object.transform().position().y, -4, 0.01f) << "reached in one frame; the next step goes on from there";
    seconds(0.5);
    crash();
    line->GameRevival();
    frame();
    const Vec3 stoppedAt = object.transform().position();
    // Half a second into the climb from -4 to 10 the object is near 3. Its height at entry was 0,
    // so a value above that shows it was not put back.
    EXPECT_GT(stoppedAt.y, 0) << "not put back";
    seconds(1);
    EXPECT_EQ(object.transform().position(), stoppedAt) << "but stopped";
}

// Sets up one pillar with its top position at height 1 and a rise of 4. Activating the volume last
// lowers the pillar to 1 - 4 = -3, from where an entry brings it back to 1.
class MoveObjectUpTest : public RevivalScene {
protected:
    void SetUp() override {
        RevivalScene::SetUp();
        makeLevel();
        pillar = &world.createObject("Pillar");
        pillar->transform().setPosition({20, 1, 2});
        volume = &world.createObject("Volume");
        volume->setActive(false); // level data first, then the creation call
        volume->transform().setPosition(kAside);
        addTrigger(*volume);
        rise = &volume->addComponent<MoveObjectUp>();
        rise->moveObject = pillar;
        rise->doTranslate = {0, 4, 0};
        rise->doTime = 1;
        volume->setActive(true);
    }

    void enter(GameObject& body) { world.sendTriggerEnter(*volume, platform::Contact{nullptr, &body, ""}); }
    float height() const { return pillar->transform().position().y; }

    GameObject* pillar = nullptr;
    GameObject* volume = nullptr;
    MoveObjectUp* rise = nullptr;
};

// Follows the height from -3 through -1 at half time to 1, then through the revival back to -3 and
// up again.
TEST_F(MoveObjectUpTest, ItRisesOnceFromBelowAndARevivalLowersItToRiseAgain) {
    EXPECT_EQ(height(), -3) << "lowered at creation";
    CheckPointTrigger& point = checkpoint(3);
    startRun();
    world.sendTriggerEnter(point.gameObject(), platform::Contact{nullptr, lineObject, ""});
    // A body that is not the line must not start the rise, and a full second would be enough for
    // it to show.
    enter(world.createObject("Stranger"));
    seconds(1);
    EXPECT_EQ(height(), -3);

    enter(*lineObject);
    EXPECT_TRUE(rise->done);
    seconds(0.5);
    EXPECT_NEAR(height(), -1, 0.01f) << "in-out-sine, halfway";
    // Entered again midway on purpose: a restarted one-second rise would still be short of 1 after
    // the next half second.
    enter(*lineObject);
    seconds(0.5);
    EXPECT_NEAR(height(), 1, 1e-4f) << "a second entry changes nothing";

    crash();
    line->GameRevival();
    frame();
    EXPECT_FALSE(rise->done);
    EXPECT_EQ(height(), -3);
    // Unlike the chain movers, this one does not check whether the line is stopped, and the
    // cleared done flag lets it rise a second time.
    line->Is_Stop = true;
    enter(*lineObject);
    seconds(1);
    EXPECT_NEAR(height(), 1, 1e-4f) << "it rises also for a stopped line";
}

} // namespace
} // namespace Tessaro::inGame
