/*
 * Checks that a StartOtherLine volume sets a secondary line moving when the main line enters it,
 * and that a revival puts started secondary lines back. Each secondary line is built with a marker
 * ahead of it and a starter volume on the main track. The first test follows a start and a
 * restart; the second fixture runs one scenario for both a checkpoint and a crown as the revival
 * target, with starters before, after and far beyond it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "RevivalScene.h"
#include "inGame/StartOtherLine.h"
#include "main/OtherLine.h"
#include "main/OtherLineTaper.h"

namespace Tessaro::inGame {
namespace {

using Collections::testing_support::RevivalScene;
using main::OtherLine;
using main::OtherLineTaper;
using main::testing_support::makeTemplate;
using main::testing_support::press;
using platform::Vec3;

// The revival level with secondary lines beside the track, each with one marker 6 units
// along +x from its start, and their starters as volumes on the path.
class StartOtherLineTest : public RevivalScene {
protected:
    // Plain pointers to components of objects created in the world, which must outlive this
    // bundle.
    struct Secondary {
        OtherLine* line = nullptr;
        OtherLineTaper* marker = nullptr;
        StartOtherLine* starter = nullptr;
    };

    // Builds a secondary line at the given place, its marker and its starter. The line and marker
    // refer to each other, through Tapers and MainMover, and the starter finds the line through
    // its own MainMover.
    Secondary secondary(float starterX, Vec3 at) {
        Secondary made;
        platform::GameObject& object = world.createObject("OtherLine");
        object.transform().setPosition(at);
        made.line = &object.addComponent<OtherLine>();
        made.line->MainTail = makeTemplate("OtherTail", {});
        made.line->MaxTapCount = 2;
        // Euler angles, not a direction: a yaw of 90 turns the line to face +x, where its marker
        // stands.
        made.line->StartForward = {0, 90, 0};

        platform::GameObject& markerObject = world.createObject("Marker");
        markerObject.transform().setPosition(at + Vec3{6, 0, 0});
        made.marker = &markerObject.addComponent<OtherLineTaper>();
        made.marker->MainMover = made.line;
        made.line->Tapers.emplace_back(made.marker);

        platform::GameObject& volume = world.createObject("Starter");
        volume.transform().setPosition({starterX, 0.5f, 0});
        addTrigger(volume);
        made.starter = &volume.addComponent<StartOtherLine>();
        made.starter->MainMover = made.line;
        return made;
    }

    // Counts the tails whose reference is still set. Tails can keep entries for tails that are
    // gone, so its size alone would not tell how many stand.
    static std::size_t standingTails(const OtherLine& other) {
        return static_cast<std::size_t>(std::count_if(other.Tails.begin(), other.Tails.end(),
                                                      [](const auto& tail) { return static_cast<bool>(tail); }));
    }

    // Lets 1.1 seconds pass after the continue, then taps to send the waiting line off.
    void resume() {
        seconds(1.1);
        frame(press());
    }
};

TEST_F(StartOtherLineTest, TheLineEnteringTheStarterSetsTheSecondaryLineOffHaltedOrNot) {
    makeLevel();
    const Secondary s = secondary(20, {0, 5, 20});
    startRun();
    // Stops just short of the starter at 20; the six frames after this carry the line into the
    // volume.
    runTo(18.5f);
    EXPECT_FALSE(s.line->Started);
    frames(6);
    ASSERT_TRUE(s.line->Started) << "started as the line enters";
    EXPECT_EQ(s.line->Forward, (Vec3{0, 90, 0}));
    EXPECT_NEAR(s.line->transform().eulerAngles().y, 90, 1e-3f);
    EXPECT_EQ(standingTails(*s.line), 1u);
    EXPECT_EQ(s.starter->EnterPosition, (Vec3{0, 5, 20}));
    seconds(1);
    EXPECT_TRUE(s.marker->Done);
    EXPECT_EQ(s.line->TapCount, 1);

    // A second entry starts it again from where it stands; a halted line enters all the same.
    line->Is_Stop = true;
    // Read before the entry, because the entry overwrites EnterPosition with the place where the
    // line stands.
    const Vec3 now = s.line->transform().localPosition();
    s.starter->onTriggerEnter({nullptr, lineObject, lineObject->tag()});
    EXPECT_EQ(s.line->Forward, (Vec3{0, 90, 0}));
    EXPECT_EQ(s.starter->EnterPosition, now);
    // One tail from the first start, one from the turn at the marker and one from this second
    // start.
    EXPECT_EQ(standingTails(*s.line), 3u);
}

// A revival target reached after one secondary line was started and before the next one:
// a revival there puts both back idle, and only the one whose starter lies ahead runs again.
class SecondaryRevivalTest : public StartOtherLineTest {
protected:
    // Runs the whole scenario; the callback places the revival target, the one thing in which the
    // two tests differ. Both put it at 30, between the starters at 15 and 40.
    void play(const std::function<void()>& placeTarget) {
        makeLevel();
        const Secondary behind = secondary(15, {0, 5, 20});
        const Secondary ahead = secondary(40, {0, 5, -20});
        // The main line gets no further than 60, so this starter at 280 is not reached and its
        // line shows that a revival leaves an unstarted one untouched.
        const Secondary never = secondary(280, {0, 5, 40});
        placeTarget();
        startRun();
        runTo(60);
        for (const Secondary* s : {&behind, &ahead}) {
            ASSERT_TRUE(s->line->Started);
            ASSERT_TRUE(s->marker->Done);
        }
        // Changed after the start so that the check for 2.4 below proves a restore; the other
        // line's speed was left alone.
        behind.line->Speed = 9;
        crash();
        pressContinue();

        for (const Secondary* s : {&behind, &ahead}) {
            EXPECT_FALSE(s->line->Started);
            EXPECT_FALSE(s->line->Stop);
            EXPECT_EQ(s->line->TapCount, 0);
            EXPECT_EQ(s->line->Speed, 2.4f);
            EXPECT_EQ(s->line->transform().localPosition(), s->starter->EnterPosition);
            // The two entries, from the start and the marker turn, are still listed right after
            // the revival; one frame later none of them refers to a standing tail.
            EXPECT_EQ(s->line->Tails.size(), 2u);
            // Markers are re-armed by the revival itself, with RevivalUseTapers clear.
            EXPECT_FALSE(s->marker->Done);
        }
        frame();
        EXPECT_EQ(standingTails(*behind.line), 0u);
        EXPECT_EQ(standingTails(*ahead.line), 0u);
        EXPECT_FALSE(never.line->Started);
        EXPECT_TRUE(never.line->Tails.empty());

        resume();
        runTo(60);
        // The line resumes from 30, past the starter at 15 but before the one at 40, so only the
        // second is entered again.
        EXPECT_FALSE(behind.line->Started) << "its starter lies behind the revival";
        EXPECT_EQ(behind.line->transform().localPosition(), (Vec3{0, 5, 20}));
        EXPECT_TRUE(ahead.line->Started);
        EXPECT_EQ(ahead.line->TapCount, 1) << "it turns at its marker again";
    }
};

TEST_F(SecondaryRevivalTest, ARevivalAtACheckpointPutsEveryStartedSecondaryLineBack) {
    play([this] { checkpoint(30); });
}

TEST_F(SecondaryRevivalTest, ARevivalAtACrownPutsEveryStartedSecondaryLineBack) {
    play([this] { crown(30); });
}

} // namespace
} // namespace Tessaro::inGame
