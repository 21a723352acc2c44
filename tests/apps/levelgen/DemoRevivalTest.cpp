#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AssetRoots.h"
#include "Collections/CheckPointTrigger.h"
#include "Collections/Crown.h"
#include "Collections/CrownIcon.h"
#include "DemoTestSupport.h"
#include "HeadlessRunner.h"
#include "InputScript.h"
#include "TempFolder.h"
#include "Track.h"
#include "interfaces/GameOver.h"
#include "main/MainLine.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/RenderSettings.h"
#include "platform/ui/UiSystem.h"

// Headless proofs of the demo's revivals, played from input scripts as `corvalis run --input`
// plays them: taps on the beats, a missed turn, a click on the revival screen's buttons.
namespace {

namespace fs = std::filesystem;
using Tessaro::Collections::CheckPointTrigger;
using Tessaro::Collections::Crown;
using Tessaro::Collections::RevivalTarget;
using Tessaro::main::MainLine;

const fs::path kAssets = CORVALIS_SOURCE_DIR "/assets";
constexpr double kFps = 120;
// The Demo runs at 120 beats a minute: a beat is 60 frames. Frame 1 taps the start page, which
// launches the start base; it lets the line go 1.5 s later, and the start tap comes in frame
// kStartFrame. The line moves from the frame after, so the tap of the turn at beat B lands in
// frame kStartFrame + 60 B, where the line has run B / 2 seconds.
constexpr long kFramesPerBeat = 60;
constexpr long kStartFrame = 1 + 200;
// The revival screen's buttons, on the 1280x720 headless screen: canvas (0, -200) and
// (0, -380) of a 1920x1080 canvas scaled by 2/3 about the centre.
const platform::Vec2 kContinueButton{640, 493};
const platform::Vec2 kGiveUpButton{640, 613};

long frameOfBeat(double beat) {
    return kStartFrame + std::lround(beat * kFramesPerBeat);
}

double secondsOfBeat(double beat) {
    return beat / 2;
}

bool near(platform::Vec3 a, platform::Vec3 b, float tolerance = 1e-4f) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
           std::abs(a.z - b.z) <= tolerance;
}

bool near(platform::Color a, platform::Color b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
           std::abs(a.a - b.a) < 1e-4f;
}

// What the line, camera rig and scene show at the end of one frame.
struct Look {
    platform::Vec3 rigPosition;
    platform::Vec3 rigAngles;
    platform::FogSettings fog;
};

class DemoRevivalTest : public corvalis_test::ShippedLevelTest<> {
protected:
    void SetUp() override {
        ShippedLevelTest::SetUp();
        std::vector<std::string> errors;
        const auto track = levelgen::loadTrackFile(kAssets / "tracks/Demo.track.json", errors);
        ASSERT_TRUE(track) << errors.front();
        turns_ = track->turns;
        corvalis_app::RunOptions options;
        options.scene = "Demo";
        ASSERT_TRUE(corvalis_app::loadForRun(world_, options).empty());
        line_ = world_.findComponent<MainLine>();
        ASSERT_NE(line_, nullptr);
        rig_ = line_->mainObjects.MainCamera->transform().parent();
        ASSERT_NE(rig_, nullptr);
    }

    // A run that taps every turn before MISSEDBEAT, crashes into that corner's wall and clicks
    // BUTTON on the screen that follows, 1.5 s after the turn.
    std::string scriptUpToTheCrash(double missedBeat, platform::Vec2 button) {
        std::ostringstream script;
        script << "1 tap 640 360\n" << kStartFrame << " tap\n";
        for (const double beat : turns_) {
            if (beat < missedBeat) {
                script << frameOfBeat(beat) << " tap\n";
            }
        }
        clickFrame_ = frameOfBeat(missedBeat) + 180;
        script << clickFrame_ << " tap " << button.x << " " << button.y << "\n";
        return script.str();
    }

    // ...then, revived at RESUMEBEAT, the start tap 2.5 s after the click and every later
    // turn on the frames of the run that never crashed, shifted by the time the revival took.
    std::string scriptToTheWin(double missedBeat, double resumeBeat) {
        std::ostringstream script;
        script << scriptUpToTheCrash(missedBeat, kContinueButton);
        restartFrame_ = clickFrame_ + 300;
        script << restartFrame_ << " tap\n";
        shift_ = restartFrame_ - frameOfBeat(resumeBeat);
        for (const double beat : turns_) {
            if (beat > resumeBeat) {
                script << frameOfBeat(beat) + shift_ << " tap\n";
            }
        }
        return script.str();
    }

    void useScript(const std::string& script) {
        std::string error;
        ASSERT_TRUE(script_.parse(script, error)) << error;
    }

    // Plays on up to frame LAST, or to the win; EACH sees every frame once it has run.
    void play(long last, const std::function<void(long)>& each = {}) {
        for (; frame_ < last && !line_->Win; ++frame_) {
            const long frame = frame_ + 1;
            world_.step(1.0 / kFps,
                        script_.frameInput(static_cast<std::uint64_t>(frame), frame / kFps, 1.0 / kFps));
            if (each) {
                each(frame);
            }
        }
    }

    Look look() {
        return {rig_->transform().position(), rig_->transform().localEulerAngles(),
                platform::renderSettings(world_).fog};
    }

    // The button under POINT on the screen, or its parent when POINT is on the label.
    platform::GameObject* buttonAt(platform::Vec2 point) {
        platform::GameObject* hit = world_.system<platform::UiSystem>().raycast(point);
        return hit && hit->name() == "Label" ? hit->transform().parent() : hit;
    }

    platform::World world_;
    MainLine* line_ = nullptr;
    platform::GameObject* rig_ = nullptr;
    corvalis_app::InputScript script_;
    std::vector<double> turns_;
    long frame_ = 0;
    long clickFrame_ = 0;
    long restartFrame_ = 0;
    long shift_ = 0;
};

// Crash after the second checkpoint (beat 67) at the corner of beat 72, continue: the line
// waits on the checkpoint as it was when it got there, and the run goes on to a win with its
// later turns on the beats.
TEST_F(DemoRevivalTest, ContinuingAfterTheSecondCheckpointWinsWithTheCornersOnTheBeat) {
    auto* checkpoint = world_.findObject("CheckPoint2")->getComponent<CheckPointTrigger>();
    ASSERT_NE(checkpoint, nullptr);
    auto* music = line_->start_audio.get();
    useScript(scriptToTheWin(72, 67));
    const platform::Color lineColor = line_->LineMaterial->color();
    const platform::Color diamondColor = line_->DiamondMaterial->color();
    const Look atStart = look();

    // Arrival: the snapshot holds the rig as the frame before left it.
    Look before = look();
    std::optional<Look> arrival;
    int crownsAtCrash = -1;
    int diamondsAtCrash = -1;
    long revivedFrame = 0;
    play(restartFrame_ - 1, [&](long frame) {
        if (checkpoint->Recorded && !arrival) {
            arrival = before;
        }
        before = look();
        if (frame > kStartFrame && line_->Over && crownsAtCrash < 0) {
            crownsAtCrash = line_->CrownCount;
            diamondsAtCrash = line_->DiamondCount;
            EXPECT_GT(frame, frameOfBeat(72));
            EXPECT_LT(frame, frameOfBeat(72) + 30);
        }
        if (crownsAtCrash >= 0 && !line_->Over && revivedFrame == 0) {
            revivedFrame = frame;
            // The rig stands where the snapshot saw it, its own pose, not the camera's.
            EXPECT_TRUE(near(rig_->transform().position(), checkpoint->RevivalCameraPos));
            EXPECT_TRUE(near(rig_->transform().localEulerAngles(), checkpoint->RevivalCameraRot, 1e-3f));
        }
        if (frame == clickFrame_ - 1) {
            EXPECT_EQ(buttonAt(kContinueButton), world_.findObject("ContinueButton"));
        }
    });
    ASSERT_EQ(crownsAtCrash, 1);   // the crown of beat 43
    EXPECT_EQ(diamondsAtCrash, 6); // beats 6, 23, 37, 51 and the tokens at 15 and 61
    EXPECT_EQ(revivedFrame, clickFrame_ + 120) << "the revival starts 1 s after the click";
    ASSERT_TRUE(arrival);
    EXPECT_TRUE(near(arrival->rigPosition, checkpoint->RevivalCameraPos));
    EXPECT_TRUE(near(arrival->rigAngles, checkpoint->RevivalCameraRot, 1e-3f));

    // Waiting for the start tap, on the checkpoint, with the snapshot's music position, fog and colours.
    EXPECT_FALSE(line_->Over);
    EXPECT_FALSE(line_->start);
    EXPECT_TRUE(line_->EnabledStart);
    EXPECT_TRUE(near(line_->transform().position(), checkpoint->transform().position()));
    EXPECT_TRUE(near(line_->transform().eulerAngles(), checkpoint->RevivalForward, 1e-3f));
    // The music's time where the line is put back (within a frame: the music starts in the start
    // tap's frame, the line in the next).
    EXPECT_NEAR(checkpoint->RevivalAudioTime, secondsOfBeat(67), 1.5 / kFps);
    EXPECT_NEAR(music->time(), checkpoint->RevivalAudioTime, 1e-5);
    EXPECT_FALSE(music->isPlaying());
    const platform::FogSettings& fog = platform::renderSettings(world_).fog;
    EXPECT_FLOAT_EQ(fog.start, checkpoint->RevivalFogStart);
    EXPECT_FLOAT_EQ(fog.end, checkpoint->RevivalFogEnd);
    EXPECT_TRUE(near(fog.color, checkpoint->RevivalFogColor));
    EXPECT_FLOAT_EQ(fog.start, atStart.fog.start); // nothing in the demo changes the fog
    EXPECT_FLOAT_EQ(fog.end, atStart.fog.end);
    const platform::Camera& camera = *line_->mainObjects.MainCamera;
    EXPECT_FLOAT_EQ(camera.fieldOfView, checkpoint->RevivalCameraFieldOfView);
    EXPECT_TRUE(near(camera.backgroundColor, checkpoint->RevivalCameraBackgroundColor));
    EXPECT_FLOAT_EQ(camera.farClipPlane, checkpoint->RevivalFogEnd) << "the view opens to the fog's end";
    EXPECT_TRUE(near(line_->LineMaterial->color(), lineColor));
    EXPECT_TRUE(near(line_->DiamondMaterial->color(), diamondColor));
    EXPECT_EQ(line_->DiamondCount, 0);
    EXPECT_EQ(line_->CrownCount, 0) << "the first revival here spends a crown";
    EXPECT_TRUE(checkpoint->Used);

    // Every later turn is tapped on its beat of the music.
    std::vector<long> tapFrames;
    for (const double beat : turns_) {
        if (beat > 67) {
            tapFrames.push_back(frameOfBeat(beat) + shift_);
        }
    }
    std::size_t next = 0;
    play(120 * 120, [&](long frame) {
        if (next < tapFrames.size() && frame + 1 == tapFrames[next]) {
            // What the tapped frame's tick reads.
            const double beat = turns_[turns_.size() - tapFrames.size() + next];
            EXPECT_NEAR(music->time(), secondsOfBeat(beat), 1.5 / kFps) << "turn at beat " << beat;
            ++next;
        }
    });
    EXPECT_EQ(next, tapFrames.size());
    EXPECT_TRUE(line_->Win);
    EXPECT_FALSE(line_->Over);
    // Picked up after the checkpoint: the crowns of beats 86 and 129, the diamonds of beats 77,
    // 95 and 133 and the one of the token at beat 117.
    EXPECT_EQ(line_->CrownCount, 2);
    EXPECT_EQ(line_->DiamondCount, 4);
    EXPECT_EQ(platform::Preferences::store().getInt("DemoPerfect_HasCrown"), 0);
    EXPECT_EQ(platform::Preferences::store().getInt("DemoPercentage"), 100);
}

// The same crash, given up: the revival screen goes, the game-over panel shows the run with
// no crowns kept, and nothing revives.
TEST_F(DemoRevivalTest, GivingUpShowsTheGameOverPanel) {
    useScript(scriptUpToTheCrash(72, kGiveUpButton));
    platform::GameObject* revival = line_->gUIObjects.RevivalInterface.get();
    ASSERT_NE(revival, nullptr);
    play(clickFrame_ - 1);
    ASSERT_TRUE(line_->Over);
    EXPECT_TRUE(revival->activeSelf());
    EXPECT_EQ(buttonAt(kGiveUpButton), world_.findObject("GiveUpButton"));
    const int diamonds = line_->DiamondCount;

    play(clickFrame_ + 4 * 120);
    auto* panel = line_->gUIObjects.GameOverInterface.get();
    EXPECT_FALSE(revival->activeSelf());
    EXPECT_TRUE(panel->gameObject().activeSelf());
    EXPECT_TRUE(line_->Over) << "no revival after giving up";
    EXPECT_EQ(line_->CrownCount, 0);
    EXPECT_EQ(line_->DiamondCount, diamonds);
    EXPECT_EQ(panel->DiamondText->text, std::to_string(diamonds) + "/10");
    EXPECT_EQ(panel->PercentageText->text, std::to_string(line_->Percentage) + "%");
    // The crowns of the normal set, all grey.
    for (auto* crown : {panel->NormalCrown1.get(), panel->NormalCrown2.get(), panel->NormalCrown3.get()}) {
        ASSERT_NE(crown, nullptr);
        EXPECT_TRUE(crown->gameObject().activeInHierarchy());
        EXPECT_EQ(crown->texture.path, panel->NormalCrown_Grey.path);
    }
    EXPECT_FALSE(panel->PerfectImage->gameObject().activeSelf());
}

// Crash after the second crown (beat 86) at the corner of beat 88, continue: the line waits on
// the crown, the crown is spent and its icon goes out, and the run goes on to a win.
TEST_F(DemoRevivalTest, ContinuingAfterACrownSpendsItAndWins) {
    auto* crown = world_.findObject("Crown2")->getComponent<Crown>();
    ASSERT_NE(crown, nullptr);
    useScript(scriptToTheWin(88, 86));
    play(restartFrame_ - 1);
    EXPECT_TRUE(line_->LasetCheckPointIsCrown);
    EXPECT_FALSE(line_->Over);
    EXPECT_TRUE(line_->EnabledStart);
    EXPECT_TRUE(near(line_->transform().position(), crown->transform().position()));
    EXPECT_NEAR(line_->start_audio->time(), secondsOfBeat(86), 1.5 / kFps);
    EXPECT_TRUE(crown->Used);
    EXPECT_EQ(line_->CrownCount, 1) << "the crown of beat 43 kept, this one spent";
    EXPECT_EQ(line_->DiamondCount, 0);
    // The icon's overlay has faded out again (0.5 s after the revival, over 1 s).
    auto* overlay = crown->CrownIcon->transform().child(0)->getComponent<platform::MeshRenderer>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FLOAT_EQ(overlay->material()->color().a, 0.0f);

    play(120 * 120);
    EXPECT_TRUE(line_->Win);
    EXPECT_EQ(line_->CrownCount, 2);   // and the crown of beat 129
    EXPECT_EQ(line_->DiamondCount, 3); // beats 95 and 133, and the token at 117
}

} // namespace
