/*
 * Drives a line through a headless world frame by frame and checks what it does from creation to a
 * crash or a win. Preferences are stored before makeLine(), whose callback sets fields while the
 * object is still inactive; input then goes in through frame(), frames() or seconds(). Results are
 * read from the line's public fields, its transform, the music source, the trail and objects
 * counted by name or tag. One frame is 1/120 s and a Speed of 3 gives 15 units per second, or
 * 0.125 units per frame; the distances and waits in the tests follow from that.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MainLineTestScene.h"
#include "platform/scene3d/QualitySettings.h"

namespace Tessaro::main {
namespace {

using namespace testing_support;
using platform::Key;
using platform::Vec3;

// Headings are Euler angles in degrees: a yaw of 90 runs the line along +x, a yaw of 0 along +z. A
// turn swaps one for the other.
const Vec3 kHeading1{0, 90, 0};
const Vec3 kHeading2{0, 0, 0};

// No frame is stepped before the checks, so all of this has to happen during creation itself.
// StartPage is set here and the stored skin 1 is kept; the next test takes the page away and gets
// skin 0.
TEST_F(LineScene, CreationAppliesSkinMaterialsQualityAndEffects) {
    prefs().setInt("Line", 1);
    prefs().setInt("DisplayQualityLevel", 3);
    prefs().setText("SetEffects", "closed");
    platform::GameObject& guides = world.createObject("Guides");
    guides.transform().setPosition({4, 5, 6});
    makeLine([&](MainLine& l) {
        l.mainObjects.GuideTapParent = &guides;
        l.mainObjects.LightLineMaterial = true;
        l.mainObjects.LineColor = {1, 0, 0, 1};
        l.mainObjects.DiamondColor = {0, 0, 1, 1};
        // Matches neither heading, so the check below shows that creation overwrites Forward with
        // the first one.
        l.mainObjects.Forward = {1, 2, 3};
    });

    EXPECT_TRUE(logged("Ready to play. SkinID: 1 QualityLevel: 3"));
    EXPECT_FALSE(skins[0]->activeSelf());
    EXPECT_TRUE(skins[1]->activeSelf());
    EXPECT_EQ(line->DieCube, line->skinSystem.DieCubes[1]);
    EXPECT_EQ(line->start_audio.get(), music);
    EXPECT_TRUE(headingIs(kHeading1));
    EXPECT_NEAR(lineObject->transform().eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(guides.transform().position(), Vec3{});
    EXPECT_EQ(line->LineMaterial->color(), (platform::Color{1, 0, 0, 1}));
    EXPECT_TRUE(line->LineMaterial->emissionEnabled());
    EXPECT_EQ(line->LineMaterial->emissionColor(), (platform::Color{1, 0, 0, 1}));
    EXPECT_EQ(line->DiamondMaterial->color(), (platform::Color{0, 0, 1, 1}));
    EXPECT_EQ(platform::QualitySettings::level(), 3);
    EXPECT_FALSE(camera->postProcessing);
    EXPECT_TRUE(line->EnabledStart);
    EXPECT_TRUE(line->Over) << "waiting for the first tap";
    // The quality level is static and outlives the fixture, so it is put back for the tests that
    // run later in the same process.
    platform::QualitySettings::setLevel(0);
}

// Without a start page, creation writes 0 over the stored skin, so the 1 neither picks the skin
// nor survives in the preferences.
TEST_F(LineScene, ChallengeLevelResetsTheStoredSkinAndKeepsEffectsOnByDefault) {
    prefs().setInt("Line", 1);
    makeLine([](MainLine& l) { l.gUIObjects.StartPage = nullptr; });

    EXPECT_EQ(prefs().getInt("Line"), 0);
    EXPECT_TRUE(logged("Ready to play. SkinID: 0 QualityLevel: 0"));
    EXPECT_TRUE(skins[0]->activeSelf());
    EXPECT_FALSE(skins[1]->activeSelf());
    EXPECT_TRUE(camera->postProcessing);
    EXPECT_FALSE(line->LineMaterial->emissionEnabled());
}

TEST_F(LineScene, StartTapHidesThePageFiresTheHookAndLaysTheFirstSegment) {
    floorUpTo(100);
    makeLine();
    bool pageHiddenFirst = false;
    bool flagsUnchangedAtHook = false;
    // The listener samples the state at the moment the hook fires; checks made after frame() would
    // see only the end result. The order it pins down is page hidden, then hook, then start and
    // Over changing.
    line->gameEvents.OnGameStart.addListener([&] {
        pageHiddenFirst = !startPage->activeSelf();
        flagsUnchangedAtHook = !line->start && line->Over;
    });
    frames(5);
    EXPECT_EQ(segments(), 0u);

    frame(press());
    EXPECT_TRUE(pageHiddenFirst);
    EXPECT_TRUE(flagsUnchangedAtHook);
    EXPECT_TRUE(line->start);
    EXPECT_FALSE(line->Over);
    EXPECT_FALSE(line->Is_Stop);
    EXPECT_TRUE(line->keydown);
    EXPECT_EQ(segments(), 1u);
    EXPECT_TRUE(line->LineBody);

    const float x0 = lineX();
    seconds(1.0);
    EXPECT_NEAR(lineX() - x0, 3 * 5, 0.2) << "Speed x 5 units per second along the heading";
    // In one second the unit segment gains 15 units of length and its centre moves 7.5. With a
    // length of 16 the back end is at x0 + 7.5 - 8, which is x0 - 0.5, where it began.
    const platform::Transform& segment = line->LineBody->transform();
    EXPECT_NEAR(segment.localScale().z, 1 + 3 * 5, 0.2) << "the unit segment grows with the line";
    EXPECT_NEAR(segment.position().x - segment.localScale().z / 2, x0 - 0.5f, 1e-3)
        << "its back end stays where it was made";
    EXPECT_TRUE(music->isPlaying());
}

// No idle frame lies between the refused taps and the accepted one, so a refused tap must leave
// nothing behind that blocks the next.
TEST_F(LineScene, StartTapIsRefusedWhileStartIsDisabled) {
    floorUpTo(100);
    makeLine();
    frames(5);
    line->EnabledStart = false;
    frame(press());
    frame(key(Key::Space));
    EXPECT_FALSE(line->start);
    EXPECT_EQ(segments(), 0u);

    line->EnabledStart = true;
    frame(key(Key::Space));
    EXPECT_TRUE(line->start) << "Space is a tap";
}

struct MusicDelayCase {
    // The player's stored delay in seconds: a negative value holds the line back, a positive one
    // the music.
    float musicDelay;
    // Set on the line as level data; the cases expect the player's delay to count unchanged
    // whatever this holds.
    float baseMusicDelay;
    bool playingEarly;  // 0.2 s after the tap
    bool movingEarly;
    bool playingLate;   // 0.6 s after the tap
};

class MusicDelay : public LineScene, public testing::WithParamInterface<MusicDelayCase> {};

// The samples at 0.2 s and 0.6 s fall on either side of the 0.3 s and 0.5 s waits. A free line
// covers about 3 units by the first sample and a held one none, so 0.5 units tells them apart.
TEST_P(MusicDelay, HoldsTheLineOrTheMusicBack) {
    const MusicDelayCase c = GetParam();
    prefs().setFloat("MusicDelay", c.musicDelay);
    floorUpTo(100);
    makeLine([&](MainLine& l) { l.mainObjects.BaseMusicDelay = c.baseMusicDelay; });
    frames(5);
    const float x0 = lineX();
    frame(press());
    seconds(0.2);
    EXPECT_EQ(music->isPlaying(), c.playingEarly);
    EXPECT_EQ(lineX() - x0 > 0.5f, c.movingEarly);
    EXPECT_EQ(line->mainObjects.EnableTurn, c.movingEarly) << "a held line cannot turn";
    seconds(0.4);
    EXPECT_EQ(music->isPlaying(), c.playingLate);
    EXPECT_EQ(line->mainObjects.Speed, 3) << "the speed comes back";
    EXPECT_TRUE(line->mainObjects.EnableTurn);
}

// In the last case the music must start after 0.5 s and so be playing at 0.6 s. If the base delay
// were added, the wait would be 0.9 s and the late sample would find silence.
INSTANTIATE_TEST_SUITE_P(LineScene, MusicDelay,
                         testing::Values(MusicDelayCase{-0.5f, 0, true, false, true},  // line waits for music
                                         MusicDelayCase{0.3f, -0.1f, false, true, true}, // music waits 0.3 s
                                         MusicDelayCase{0, 0.4f, true, true, true},      // music at once
                                         MusicDelayCase{0.5f, 0.4f, false, true, true}));  // base never adds

// The line's wait would end 0.5 s after the tap, and the crash comes long before that. The
// following second runs past that moment, so a release that restored the speed regardless of the
// crash would show as movement.
TEST_F(LineScene, LineThatCrashesWhileWaitingForTheMusicStaysStopped) {
    prefs().setFloat("MusicDelay", -0.5f);
    floorUpTo(100);
    makeLine();
    startRun();
    frame(key(Key::LeftAlt));
    const float x0 = lineX();
    seconds(1.0);
    EXPECT_EQ(line->mainObjects.Speed, 0);
    EXPECT_NEAR(lineX(), x0, 1e-3);
}

// The music is due 0.5 s after the tap and the crash comes at about 0.1 s. A time() of 0 at the
// end shows that the clip never started, which isPlaying() alone could not tell from started and
// paused.
TEST_F(LineScene, CrashWhileTheMusicWaitsForThePlayersDelayKeepsItSilent) {
    prefs().setFloat("MusicDelay", 0.5f);
    floorUpTo(100);
    makeLine();
    startRun();
    seconds(0.1);
    ASSERT_FALSE(music->isPlaying());
    frame(key(Key::LeftAlt));
    seconds(1.0);
    EXPECT_TRUE(line->Over);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(music->time(), 0);
}

TEST_F(LineScene, HeldPointerTurnsOnceAndEachNewTapTurnsAgain) {
    floorUpTo(200);
    makeLine();
    int turns = 0;
    line->gameEvents.OnChangeDirection.addListener([&] { ++turns; });
    frames(5);
    frame(press());
    frames(20, hold());
    EXPECT_EQ(turns, 0) << "the start tap does not turn";

    // A frame without input releases the pointer and clears the latch; without it the next press
    // would still count as the held start tap.
    frame();
    frame(press());
    frames(20, hold());
    EXPECT_EQ(turns, 1);
    EXPECT_TRUE(headingIs(kHeading2));
    EXPECT_NEAR(lineObject->transform().eulerAngles().y, 0, 1e-3);

    // The pointer is no longer held in this frame, yet the latch set by the frames before still
    // blocks the turn. It clears here, so the same key turns the line in the next frame.
    frame(key(Key::Space));
    EXPECT_EQ(turns, 1) << "the latch is still set from the held pointer";
    frame(key(Key::Space));
    EXPECT_EQ(turns, 2);
    EXPECT_TRUE(headingIs(kHeading1));
    EXPECT_GE(segments(), 3u) << "every turn begins a segment";
}

// The window reports a press held over frames as down-then-held, and a fast click or a
// touchpad tap as down and up in one frame; neither sets held in its first frame.
TEST_F(LineScene, OneFrameTapAtACornerTurnsTheLineOntoTheNextArm) {
    box("Floor", {0.5f, -0.5f, 0}, {11, 1, 2});  // along +x to x = 6
    box("Arm", {5, -0.5f, 19.5f}, {2, 1, 41});   // along +z from the corner at x = 5
    for (const auto& [name, tap] : {std::pair{"press", press()}, std::pair{"quick tap", quickTap()}}) {
        makeLine();
        int turns = 0;
        line->gameEvents.OnChangeDirection.addListener([&] { ++turns; });
        frames(5);
        frame(quickTap());
        frame();
        ASSERT_TRUE(line->start) << name;
        EXPECT_EQ(turns, 0) << name << ": the start tap does not turn";
        // At 0.125 units per frame x = 5 is about 40 frames away. The cap of 120 ends the loop if
        // the line never gets there.
        for (int i = 0; i < 120 && lineX() < 5; ++i) {
            frame();
        }
        // A turn here sets the line on the middle of the arm, which spans x = 4 to 6; a missed tap
        // would carry it off the floor just past x = 6. One second later z is near 15, beyond the
        // limit of 10 checked below and well short of the arm's end at 40.
        frame(tap);
        seconds(1.0);

        EXPECT_EQ(turns, 1) << name;
        EXPECT_TRUE(headingIs(kHeading2)) << name;
        EXPECT_FALSE(line->Over) << name;
        EXPECT_GT(lineObject->transform().position().z, 10) << name << ": runs along the arm";
        EXPECT_NEAR(lineObject->transform().position().y, 0.5f, 0.05f) << name << ": still on the track";
        // The next round builds its own line on the same floor, so this one has to go first, and
        // the extra frame lets the destroy take effect.
        world.destroy(*lineObject);
        frame();
    }
}

TEST_F(LineScene, ThirdHeadingSwitchesToTheFirstOnTheNextTurn) {
    floorUpTo(200);
    makeLine();
    startRun();
    // Neither of the two headings, as if something else had steered the line. ChangeDirection() is
    // then called directly, without a tap.
    line->mainObjects.Forward = {0, 45, 0};
    line->ChangeDirection();
    EXPECT_TRUE(headingIs(kHeading1));
}

// The line runs with its centre at y = 0.5, leaves the upper floor at x = 3 and comes to rest on
// the lower one with its centre near y = -1.5.
class EdgeScene : public LineScene {
protected:
    // Upper floor to x = 3; a lower one from x = 3 whose top is at y = -2.
    void SetUp() override {
        LineScene::SetUp();
        floorUpTo(3);
        box("Lower", {23, -2.5f, 0}, {40, 1, 10});
    }
    // Steps up to 600 frames, 5 seconds, with the same input in each. The condition is tested
    // before each frame and once more after the loop, so it must bear being called twice on one
    // state. A failed ASSERT leaves only this helper; the calling test goes on.
    void runUntil(const std::function<bool()>& done, const platform::InputFrame& input = {}) {
        for (int i = 0; i < 600 && !done(); ++i) {
            frame(input);
        }
        ASSERT_TRUE(done());
    }
};

TEST_F(EdgeScene, RunningOffAnEdgeEndsTheSegmentAndLandingStartsANewOne) {
    // Dust appears on landing at level 2 but not at level 1, which the next test uses.
    prefs().setInt("DisplayQualityLevel", 2);
    makeLine();
    int landings = 0;
    line->gameEvents.OnTouchGround.addListener([&] { ++landings; });
    startRun();
    // A raw pointer is kept because LineBody becomes empty when the segment ends, and the finished
    // segment still has to be measured.
    platform::GameObject* first = line->LineBody.get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(trail->emitting);

    runUntil([&] { return !line->IsGrounded(); });
    const float lengthAtEdge = first->transform().localScale().z;
    frame();
    EXPECT_FALSE(line->LineBody) << "the segment ends in the first frame without ground";
    EXPECT_TRUE(line->isFall);
    frame();
    EXPECT_FALSE(trail->emitting);
    EXPECT_NEAR(first->transform().localScale().z, lengthAtEdge, 1e-4) << "a finished segment is left alone";

    // LineBody stays empty during the fall, so its being set again marks the landing.
    runUntil([&] { return static_cast<bool>(line->LineBody); });
    EXPECT_EQ(landings, 1);
    EXPECT_EQ(count("Dust"), 1);
    EXPECT_NEAR(line->LineBody->transform().position().y, lineObject->transform().position().y, 0.2)
        << "the new segment begins at the landing point";
    frame();
    EXPECT_FALSE(line->isFall);
    EXPECT_TRUE(trail->emitting);
    seconds(1.1);
    EXPECT_EQ(count("Dust"), 0) << "dust goes after a second";
}

TEST_F(EdgeScene, LandingAtLowQualityMakesNoDust) {
    prefs().setInt("DisplayQualityLevel", 1);
    makeLine();
    int landings = 0;
    line->gameEvents.OnTouchGround.addListener([&] { ++landings; });
    startRun();
    // Waits on the landing hook, so a count of 0 means a landing without dust and not a line still
    // falling.
    runUntil([&] { return landings == 1; });
    EXPECT_EQ(count("Dust"), 0);
}

TEST_F(EdgeScene, PressInTheAirTurnsOnTheFirstFrameOnTheGround) {
    makeLine();
    startRun();
    runUntil([&] { return !line->IsGrounded(); });
    frame(press());
    bool turnedInAir = false;
    bool groundedBeforeTurn = false;
    runUntil(
        [&] {
            // Runs after each frame and catches both ways to be wrong: a heading that changes with
            // no ground under the line, and a frame with ground that leaves the heading as it was.
            const bool turned = headingIs(kHeading2);
            turnedInAir |= turned && !line->IsGrounded();
            groundedBeforeTurn |= !turned && line->IsGrounded();
            return turned;
        },
        hold());
    EXPECT_FALSE(turnedInAir);
    EXPECT_FALSE(groundedBeforeTurn) << "the held press turns on the first frame with ground";
    frames(20, hold());
    EXPECT_TRUE(headingIs(kHeading2)) << "and only once";
}

TEST_F(EdgeScene, FlyingLineTurnsInTheAirAndKeepsItsSegments) {
    makeLine([](MainLine& l) { l.mainObjects.EnableNoCollider = true; });
    // The pillar spans y = 1 to 2, so its underside is level with the top of the line, whose
    // centre is at 0.5. The line touches it in passing without being blocked.
    box("Pillar", {2, 1.5f, 0}, {0.2f, 1, 0.2f}, "Wall");
    startRun();
    EXPECT_TRUE(lineObject->getComponent<platform::Rigidbody>()->isKinematic());
    // x = 6 is 3 units beyond the end of the upper floor, so a line subject to gravity would be
    // falling by now.
    runUntil([&] { return lineX() > 6; });
    EXPECT_NEAR(lineObject->transform().position().y, 0.5f, 1e-3) << "a kinematic line does not fall";
    EXPECT_FALSE(line->Over) << "walls do not end a flying run";
    EXPECT_EQ(segments(), 1u) << "no segment is cut in the air or made by a touch";
    platform::GameObject* first = line->LineBody.get();
    ASSERT_NE(first, nullptr);

    frame(press());
    EXPECT_TRUE(headingIs(kHeading2)) << "turning needs no ground";
    EXPECT_EQ(segments(), 2u);
    EXPECT_NE(line->LineBody.get(), first);
}

// The start tap and the turn would each begin a segment; with the switch off neither does.
TEST_F(LineScene, NoSegmentIsMadeWhileSegmentsAreSwitchedOff) {
    floorUpTo(200);
    makeLine([](MainLine& l) { l.SetLineBodyCreate(false); });
    startRun();
    frame(press());
    EXPECT_EQ(segments(), 0u);
    EXPECT_FALSE(line->LineBody);
    EXPECT_FALSE(line->mainObjects.EnableCreateLineBody);
}

TEST_F(LineScene, SegmentsKeepTheirColliderOnlyWhenAsked) {
    floorUpTo(200);
    for (const bool keep : {false, true}) {
        makeLine([&](MainLine& l) { l.mainObjects.EnableTailCollider = keep; });
        startRun();
        frame();
        platform::GameObject* segment = line->LineBody.get();
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(segment->getComponent<platform::BoxCollider>() != nullptr, keep);
        auto* body = segment->getComponent<platform::Rigidbody>();
        EXPECT_EQ(body != nullptr, keep);
        if (body != nullptr) {
            // The segment template ships a kinematic body, so a kept body that is not kinematic
            // shows the line changed it.
            EXPECT_FALSE(body->isKinematic());
        }
        world.destroy(*lineObject);
        frame();
    }
}

// The first two flags set up the run, the last two are its expected outcome. At most one of over
// and win is set in a case, and neither means the run goes on.
struct WallCase {
    const char* name;
    bool invincible;
    bool inEnding;
    bool over;
    bool win;
};

class WallHit : public LineScene, public testing::WithParamInterface<WallCase> {};

TEST_P(WallHit, EndsTheRunAsTheModeSays) {
    const WallCase c = GetParam();
    floorUpTo(100);
    // The near face is at x = 3.5 and the line reaches half a unit ahead of its centre, so they
    // meet at x = 3, about 0.2 s into the run. The 0.5 s below leaves room for that.
    box("Wall", {4, 0.5f, 0}, {1, 1, 4}, "Wall");
    makeLine([&](MainLine& l) { l.mainObjects.EnableInvincible = c.invincible; });
    int overs = 0;
    line->gameEvents.OnGameOver.addListener([&] { ++overs; });
    startRun();
    line->InEnding = c.inEnding;
    // Counted while the line is still short of the wall, so the later increase comes from the
    // touch.
    const std::size_t before = segments();
    seconds(0.5);

    EXPECT_EQ(line->Over, c.over);
    EXPECT_EQ(line->Win, c.win);
    EXPECT_EQ(overs, c.over ? 1 : 0);
    EXPECT_EQ(line->Is_Stop, c.over || c.win);
    EXPECT_EQ(line->mainObjects.Speed == 0, c.over || c.win);
    EXPECT_EQ(count("DieCube0"), c.over ? 1 : 0) << "only a crash leaves debris";
    EXPECT_EQ(lineObject->getComponent<platform::Rigidbody>()->isKinematic(), c.over)
        << "a crashed line stops where it hit";
    EXPECT_GT(segments(), before) << "the touch begins a segment";
    EXPECT_EQ(music->isPlaying(), !c.over) << "a crash pauses the music; a win does not";
}

// The names become test name suffixes, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(LineScene, WallHit,
                         testing::Values(WallCase{"Crash", false, false, true, false},
                                         WallCase{"Invincible", true, false, false, false},
                                         WallCase{"InEnding", false, true, false, true}),
                         [](const testing::TestParamInfo<WallCase>& info) { return std::string(info.param.name); });

// No wall is placed, so the key alone must bring about the crash. Each key gets its own line,
// because a crashed one has EnabledStart off and cannot be started again by a tap.
TEST_F(LineScene, EitherAltKeyCrashesLikeAWall) {
    floorUpTo(200);
    for (const Key alt : {Key::LeftAlt, Key::RightAlt}) {
        makeLine();
        startRun();
        frame(key(alt));
        EXPECT_TRUE(line->Over);
        EXPECT_TRUE(line->Is_Stop);
        EXPECT_FALSE(line->EnabledStart);
        EXPECT_EQ(line->mainObjects.Speed, 0);
        EXPECT_FALSE(music->isPlaying());
        EXPECT_EQ(count("Broken"), 1) << "crash sound";
        seconds(1.6);
        EXPECT_EQ(count("Broken"), 0);
        world.destroy(*lineObject);
        frame();
    }
}

} // namespace
} // namespace Tessaro::main
