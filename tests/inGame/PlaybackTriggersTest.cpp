/*
 * Checks the volumes that start something when the line enters: sounds, particle effects, videos,
 * event lists and achievements. One test runs all five kinds through the same three situations,
 * using small factories that build a volume and return a function telling whether it acted.
 * Further tests cover how a video is aimed by its render mode and when it starts. A second fixture
 * builds an achievement box with a label and follows its animator states over time. Achievements
 * are kept in stored preferences, so keys and earlier values decide the outcome.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "TriggerScene.h"
#include "inGame/AchievementTrigger.h"
#include "inGame/AudioPlayer.h"
#include "inGame/EventsPlayer.h"
#include "inGame/ParticleSystemPlayer.h"
#include "inGame/VideoPlayer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene3d/ParticleSystem.h"

namespace Tessaro::inGame {
namespace {

using namespace testing_support;

// The clip's frequency and the spectrum query both use this count; if they differed, the tone
// would fall on another bin than the one read.
constexpr int kBins = 512;
constexpr int kToneBin = 40;

// A stereo sine sitting exactly on spectrum bin kToneBin.
platform::Asset<platform::AudioClip> tone() {
    // Samples are interleaved left and right, with the same value in both, and make exactly one
    // second of sound.
    std::vector<float> stereo;
    const double frequency = kToneBin * platform::kOutputRate / (2.0 * kBins);
    for (int i = 0; i < platform::kOutputRate; ++i) {
        const auto s = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * i / platform::kOutputRate));
        stereo.insert(stereo.end(), {s, s});
    }
    return {"sounds/tone.wav", platform::AudioClip::fromFloat("tone", stereo, 2, platform::kOutputRate)};
}

// Holds just the clip's measurements and no pictures: 90 frames at 30 a second make 3 seconds,
// long enough for the half-second waits used below.
platform::Asset<platform::VideoClip> videoClip() {
    auto clip = std::make_shared<platform::VideoClip>();
    clip->frameRate = 30;
    clip->frameCount = 90;
    clip->width = 64;
    clip->height = 36;
    return {"videos/test.json", clip};
}

class PlaybackTriggersTest : public TriggerScene {
protected:
    float heardTone() {
        return world.system<platform::AudioSystem>().spectrum(0, kBins, platform::SpectrumWindow::Hann)[kToneBin];
    }

    // Makes a new screen at each call, so what an earlier case set on its playback cannot leak
    // into the next.
    platform::VideoPlayback& videoPlayback() {
        return world.createObject("Screen").addComponent<platform::VideoPlayback>();
    }

    VideoPlayer& videoPlayer(platform::VideoPlayback& playback, const std::function<void(VideoPlayer&)>& configure) {
        // The clip and playback are filled in first and configure runs last, so a test may
        // override them. All of it happens through the trigger helper's own configure step.
        return trigger<VideoPlayer>(30, [&](VideoPlayer& v) {
            v.PlayVideo = videoClip();
            v.MainVideoPlayer = &playback;
            configure(v);
        });
    }

    // A particle effect that plays on awake, with another one below it.
    platform::ParticleSystem& effectWithChild() {
        platform::GameObject& object = world.createObject("Burst");
        auto& effect = object.addComponent<platform::ParticleSystem>();
        world.createObject("Sparks", &object).addComponent<platform::ParticleSystem>();
        return effect;
    }
    // True only if the effect and the one below it both emit, so starting the parent alone does
    // not count. It expects a first child with a particle system, as effectWithChild builds it.
    static bool emitting(const platform::ParticleSystem& effect) {
        const auto* child = effect.transform().child(0)->getComponent<platform::ParticleSystem>();
        return effect.isEmitting() && child->isEmitting();
    }
};

// Each kind on a fresh volume, entered by another body, by the running line and by the
// stopped line: who acts.
TEST_F(PlaybackTriggersTest, EachPlayerActsForTheLineAndOnlyTheEventsAndAchievementsWhileItIsStopped) {
    // Calling make builds the volume, hands it out through its reference parameter and returns a
    // check. The check is called after the entry and may itself run frames, as the audio one does.
    struct Kind {
        const char* name;
        bool actsWhileStopped;
        // Places the kind's volume and returns what tells that it acted.
        std::function<std::function<bool()>(platform::Component*&)> make;
    };
    int achievement = 0;
    const std::vector<Kind> kinds{
        {"AudioPlayer", false,
         [this](platform::Component*& volume) -> std::function<bool()> {
             auto& source = world.createObject("Speaker").addComponent<platform::AudioSource>();
             // Playing on awake is off, so the source stays silent unless the player starts it.
             source.setPlayOnAwake(false);
             auto& player = trigger<AudioPlayer>(50, [&](AudioPlayer& p) {
                 p.MainClip = tone();
                 p.MainSource = &source;
             });
             volume = &player;
             // The clip is captured by value and the source by reference; the source belongs to
             // the world and outlives this factory call.
             return [this, &source, clip = player.MainClip.resource] {
                 frames(6);
                 // Both parts are needed: a tone still sounding from an earlier situation could
                 // satisfy the spectrum, but the clip must be the one given to this very source.
                 return source.clip().resource == clip && heardTone() > 0.05f;
             };
         }},
        {"ParticleSystemPlayer", false,
         [this](platform::Component*& volume) -> std::function<bool()> {
             platform::ParticleSystem& effect = effectWithChild();
             volume = &trigger<ParticleSystemPlayer>(50, [&](ParticleSystemPlayer& p) { p.ParticleSystems = {&effect}; });
             // The effects would play on awake, so one frame has to pass to show that the player
             // holds them back until the line enters.
             frame();
             EXPECT_FALSE(effect.isEmitting()) << "held back from the start step";
             return [&effect] { return emitting(effect); };
         }},
        {"VideoPlayer", false,
         [this](platform::Component*& volume) -> std::function<bool()> {
             platform::VideoPlayback& playback = videoPlayback();
             volume = &videoPlayer(playback, [](VideoPlayer&) {});
             return [&playback] { return playback.isPlaying(); };
         }},
        {"EventsPlayer", true,
         [this](platform::Component*& volume) -> std::function<bool()> {
             auto& player = trigger<EventsPlayer>(50);
             // The listener stays in the event after this factory returns, so the counter is
             // shared and not a local variable. Comparing with exactly 1 also catches a double
             // call.
             auto calls = std::make_shared<int>(0);
             player.Events.addListener([calls] { ++*calls; });
             volume = &player;
             return [calls] { return *calls == 1; };
         }},
        {"AchievementTrigger", true,
         [this, &achievement](platform::Component*& volume) -> std::function<bool()> {
             // A new key for every volume: an achievement stays recorded, so with a shared key the
             // stopped-line check would pass on what the running line had already stored.
             const std::string key = "Test" + std::to_string(++achievement);
             volume = &trigger<AchievementTrigger>(50, [&](AchievementTrigger& a) { a.keyName = key; });
             return [this, key] { return prefs().getInt("Achievement_" + key, 0) == 1; };
         }},
    };
    const auto tryEach = [&](const char* situation, const std::function<void(platform::Component&)>& enter,
                             const std::function<bool(const Kind&)>& expected) {
        for (const Kind& kind : kinds) {
            // Each situation gets freshly built volumes, so an entry made in one cannot use up or
            // start what the next one checks.
            platform::Component* volume = nullptr;
            const std::function<bool()> acted = kind.make(volume);
            enter(*volume);
            EXPECT_EQ(acted(), expected(kind)) << kind.name << ", " << situation;
        }
    };

    startRun();
    tryEach("another body", [this](platform::Component& v) { otherBodyEnters(v); }, [](const Kind&) { return false; });
    tryEach("running line", [this](platform::Component& v) { lineEnters(v); }, [](const Kind&) { return true; });
    // The crash is what stops the line. It comes last because both earlier situations need the run
    // to be going on.
    crash();
    tryEach("stopped line", [this](platform::Component& v) { lineEnters(v); },
            [](const Kind& kind) { return kind.actsWhileStopped; });
}

TEST_F(PlaybackTriggersTest, AVideoIsAimedByItsRenderModeAndWaitsForTheLineUnlessItPlaysOnAwake) {
    const auto texture = platform::Texture::renderTarget("Screen", 64, 36);
    auto& renderer = world.createObject("Board").addComponent<platform::MeshRenderer>();
    struct Case {
        VideoPlayer::renderMode mode;
        platform::VideoRenderMode expected;
    };
    for (const Case& c : {Case{VideoPlayer::renderMode::CameraFarPlane, platform::VideoRenderMode::CameraFarPlane},
                          Case{VideoPlayer::renderMode::CameraNearPlane, platform::VideoRenderMode::CameraNearPlane},
                          Case{VideoPlayer::renderMode::RenderTexture, platform::VideoRenderMode::RenderTexture},
                          Case{VideoPlayer::renderMode::MaterialOverride, platform::VideoRenderMode::MaterialOverride}}) {
        platform::VideoPlayback& playback = videoPlayback();
        // Every target is filled in for every mode, so the checks can tell that the mode picks its
        // own target and leaves the others empty.
        videoPlayer(playback, [&](VideoPlayer& v) {
            v.RenderMode = c.mode;
            v.TargetCamera = camera;
            v.Alpha = 0.4f;
            v.TargetTexture = {"textures/screen", texture};
            v.MainRenderer = &renderer;
        });
        const int mode = static_cast<int>(c.mode);
        EXPECT_EQ(playback.renderMode, c.expected) << mode;
        ASSERT_TRUE(playback.clip) << mode;
        // Near and far plane are the two modes that draw to a camera; just for these must the
        // camera be set and the alpha of 0.4 passed on.
        const bool onCamera = c.mode == VideoPlayer::renderMode::CameraFarPlane ||
                              c.mode == VideoPlayer::renderMode::CameraNearPlane;
        EXPECT_EQ(playback.targetCamera.get(), onCamera ? camera : nullptr) << mode;
        if (onCamera) {
            EXPECT_FLOAT_EQ(playback.targetCameraAlpha, 0.4f);
        }
        EXPECT_EQ(playback.targetTexture.get(), c.mode == VideoPlayer::renderMode::RenderTexture ? texture.get() : nullptr)
            << mode;
        if (c.mode == VideoPlayer::renderMode::MaterialOverride) {
            EXPECT_EQ(playback.targetMaterialRenderer.get(), &renderer);
            EXPECT_EQ(playback.targetMaterialProperty, "_MainTex");
        }
    }

    platform::VideoPlayback& waiting = videoPlayback();
    VideoPlayer& waitingPlayer = videoPlayer(waiting, [](VideoPlayer&) {});
    platform::VideoPlayback& awake = videoPlayback();
    videoPlayer(awake, [](VideoPlayer& v) { v.PlayOnAwake = true; });
    // The player copies its own setting to the playback, so the waiting one does not start with
    // the scene.
    EXPECT_FALSE(waiting.playOnAwake);
    EXPECT_TRUE(awake.playOnAwake);
    startRun();
    seconds(0.5);
    EXPECT_EQ(waiting.frame(), -1) << "shows nothing before the line enters";
    // Half a second at 30 frames a second is about 15 frames; asking for more than 10 leaves room
    // for a late start.
    EXPECT_GT(awake.frame(), 10);
    lineEnters(waitingPlayer);
    seconds(0.5);
    EXPECT_GT(waiting.frame(), 10);
}

TEST_F(PlaybackTriggersTest, AMaterialModeWithoutItsRendererIsLogged) {
    platform::VideoPlayback& playback = videoPlayback();
    // Built in code, so no level loader is there to refuse the setting; the player has to report
    // it itself in the log.
    videoPlayer(playback, [](VideoPlayer& v) { v.RenderMode = VideoPlayer::renderMode::MaterialOverride; });
    EXPECT_TRUE(logged("VideoPlayer on 'Trigger': RenderMode MaterialOverride needs a MainRenderer; the video shows nowhere"));
}

class AchievementTriggerTest : public TriggerScene {
protected:
    platform::Animator* box = nullptr;
    platform::Text* label = nullptr;

    // Sets box and label for the test, so both are null until this has been called. The names are
    // taken by value and moved into the component.
    AchievementTrigger& achievement(const std::string& key, std::vector<std::string> names) {
        platform::GameObject& boxObject = world.createObject("AchievementBox");
        box = &boxObject.addComponent<platform::Animator>();
        for (const char* state : {"Hidden", "ShowBox", "HideBox"}) {
            box->states.push_back(platform::AnimatorState{state, 1, {}});
        }
        // Starting in Hidden lets a test see that the box was left alone, since showing or hiding
        // it would change the state.
        box->play("Hidden");
        label = &world.createObject("Name", &boxObject).addComponent<platform::Text>();
        return trigger<AchievementTrigger>(50, [&](AchievementTrigger& a) {
            a.keyName = key;
            a.achievementBox = box;
            a.objectName = std::move(names);
            a.objectText = label;
        });
    }
    int stored(const std::string& key) { return prefs().getInt("Achievement_" + key, 0); }
};

TEST_F(AchievementTriggerTest, TheFirstEntryRecordsTheAchievementAtOnceAndShowsItsNameForTwoAndAHalfSeconds) {
    // The language number is the index into the names: 2 picks the third entry, "First jump".
    prefs().setInt("Language", 2);
    AchievementTrigger& granted = achievement("FirstJump", {"zh", "zh-TW", "First jump", "ja", "5th"});
    startRun();
    lineEnters(granted);
    EXPECT_EQ(stored("FirstJump"), 1) << "recorded before the box shows";
    EXPECT_EQ(label->text, "First jump");
    EXPECT_EQ(box->currentStateName(), "ShowBox");
    // The box is due to hide after 2.5 seconds, so the two checks fall just before and just after
    // it, at 2.4 and 2.6.
    seconds(2.4);
    EXPECT_EQ(box->currentStateName(), "ShowBox");
    seconds(0.2);
    EXPECT_EQ(box->currentStateName(), "HideBox");

    // Emptied so that a second entry writing the name again would show; with the old text in place
    // it could not be seen.
    label->text.clear();
    lineEnters(granted);
    frame();
    EXPECT_EQ(box->currentStateName(), "HideBox") << "a second entry does nothing";
    EXPECT_TRUE(label->text.empty());
}

TEST_F(AchievementTriggerTest, AnAchievementGotBeforeShowsNothing) {
    // Stored before the entry, as if won in an earlier run, so the line's entry is no longer the
    // first.
    prefs().setInt("Achievement_FirstJump", 1);
    AchievementTrigger& granted = achievement("FirstJump", {"a", "b", "c", "d", "e"});
    lineEnters(granted);
    frame();
    EXPECT_EQ(box->currentStateName(), "Hidden");
    EXPECT_TRUE(label->text.empty());
}

TEST_F(AchievementTriggerTest, WithoutANameForTheDisplayLanguageTheAchievementIsStillRecorded) {
    prefs().setInt("Language", 3);
    // Language 3 needs a fourth name and there are two, so the index lies past the end. The name
    // must not be read, yet the achievement still counts.
    AchievementTrigger& granted = achievement("Short", {"a", "b"});
    lineEnters(granted);
    // Longer than the 2.5 seconds of a normal showing, so the box would have been through ShowBox
    // and HideBox by now and could not still be in Hidden.
    seconds(3);
    EXPECT_EQ(stored("Short"), 1);
    EXPECT_EQ(box->currentStateName(), "Hidden");
    EXPECT_TRUE(label->text.empty());
    EXPECT_TRUE(logged("AchievementTrigger on 'Trigger': objectName has no text for language 3; the box is not shown"));
}

} // namespace
} // namespace Tessaro::inGame
