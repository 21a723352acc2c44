/*
 * Drives AudioSource components inside a whole World and checks what they report and what can be
 * heard. Time passes only through the fixture's frames(), which steps the world by 1/60 second, or
 * 800 output samples, so positions can be compared for equality. Audibility is judged by spectrum:
 * test tones sit exactly on a bin, and the level of that bin shows whether a source sounds. The
 * last test goes through a scene file instead, with clips found on disk under temporary asset
 * roots.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Asset.h"
#include "platform/core/World.h"
#include "platform/scene/SceneManager.h"

namespace {

namespace fs = std::filesystem;
using platform::AudioSource;
using platform::SpectrumWindow;

constexpr double kFrame = 1.0 / 60; // 800 samples a frame
// A spectrum of 512 bins spans 1024 samples, which puts the bins 48000 / 1024 = 46.875 Hz apart;
// bin 40 is 1875 Hz.
constexpr int kBins = 512;

platform::Asset<platform::AudioClip> asset(std::shared_ptr<const platform::AudioClip> clip) {
    // The braces evaluate from left to right, so the name is read before the pointer is moved
    // from.
    return {clip->name(), std::move(clip)};
}

// A stereo sine sitting exactly on spectrum bin BIN.
platform::Asset<platform::AudioClip> toneOnBin(int bin, double seconds = 2.0) {
    std::vector<float> stereo;
    for (float s : audio_test::sine(bin * platform::kOutputRate / (2.0 * kBins), seconds, platform::kOutputRate)) {
        // Both channels get the same sample, so the tone reads the same whichever channel a
        // spectrum is taken from.
        stereo.insert(stereo.end(), {s, s});
    }
    return asset(platform::AudioClip::fromFloat("tone", stereo, 2, platform::kOutputRate));
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty world and a
// clock of its own.
class AudioSourceFixture : public ::testing::Test {
protected:
    // The returned reference points to a component that belongs to its object in the world, so it
    // must not be used once that object is destroyed.
    AudioSource& source(const char* name, platform::Asset<platform::AudioClip> clip) {
        auto& object = world.createObject(name);
        auto& added = object.addComponent<AudioSource>();
        added.setClip(std::move(clip));
        return added;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            world.step(kFrame);
        }
    }
    float heardAtBin(int bin) { return world.system<platform::AudioSystem>().spectrum(0, kBins, SpectrumWindow::Hann)[bin]; }

    platform::World world;
};

TEST_F(AudioSourceFixture, MusicPositionIsExactOnTheDeterministicClock) {
    auto& music = source("music", asset(audio_test::indexClip(48000 * 5)));
    music.play();
    frames(90);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(music.time(), 1.5); // 90 frames of 800 samples, to the sample
}

TEST_F(AudioSourceFixture, PauseSetTimeAndPlayResumeFromTheSetPosition) {
    auto& music = source("music", asset(audio_test::indexClip(48000 * 5)));
    music.play();
    frames(60);
    music.pause();
    frames(30);
    EXPECT_EQ(music.time(), 1.0);
    EXPECT_FALSE(music.isPlaying());

    // The new time has to show at once, before any step, and must hold through steps while paused.
    // The play() that follows continues from there: 0.25 s is frame 12000, and one step later the
    // position is 12800.
    music.setTime(0.25); // a revival puts the music back while it is paused
    EXPECT_EQ(music.time(), 0.25);
    frames(10);
    EXPECT_EQ(music.time(), 0.25);
    music.play();
    frames(1);
    EXPECT_EQ(music.time(), 0.25 + 800.0 / 48000);
    EXPECT_TRUE(music.isPlaying());
}

TEST_F(AudioSourceFixture, StopAndPlayedOutClipsStartOverOnPlay) {
    auto& music = source("music", asset(audio_test::indexClip(48000)));
    // A position set before the first play() is where playback begins. Half a second is left of
    // this one-second clip, so the 60 steps below run past its end and the time stays at 1.0
    // rather than reaching 1.5.
    music.setTime(0.5);
    EXPECT_EQ(music.time(), 0.5);
    music.play();
    frames(60);
    EXPECT_EQ(music.time(), 1.0) << "held at its length once played out";
    EXPECT_FALSE(music.isPlaying());
    music.play();
    frames(1);
    EXPECT_EQ(music.time(), 800.0 / 48000);

    music.stop();
    EXPECT_EQ(music.time(), 0.0);
    EXPECT_FALSE(music.isPlaying());
    music.play();
    frames(3);
    EXPECT_EQ(music.time(), 2400.0 / 48000);

    // The source is still playing here, so this shows that a new clip both stops it and rewinds
    // it.
    music.setClip(asset(audio_test::indexClip(100)));
    EXPECT_EQ(music.time(), 0.0);
    EXPECT_FALSE(music.isPlaying());
}

TEST_F(AudioSourceFixture, OneShotsSoundBesideTheClipAndStopWithTheSource) {
    // The source has no clip of its own, so whatever is heard comes from the one-shot, while
    // isPlaying() and time() go on describing the absent clip.
    auto& sfx = source("sfx", {});
    sfx.PlayOneShot(toneOnBin(40));
    frames(6);
    EXPECT_GT(heardAtBin(40), 0.2f);
    EXPECT_FALSE(sfx.isPlaying());
    EXPECT_EQ(sfx.time(), 0.0);
    sfx.stop();
    // Six steps are 4800 samples, well over the 1024 a spectrum spans, so nothing from before the
    // stop is left in it.
    frames(6);
    EXPECT_LT(heardAtBin(40), 1e-4f);
}

TEST_F(AudioSourceFixture, DestroyedSourcesFallSilentAndKeptOnesPlayOn) {
    auto& preview = source("MenuAudioSource", toneOnBin(40));
    auto& other = source("other", toneOnBin(80));
    preview.play();
    other.play();
    frames(6);
    EXPECT_GT(heardAtBin(40), 0.2f);
    EXPECT_GT(heardAtBin(80), 0.2f);

    // The mark must be set before the unload. After it, the object of `other` is gone and that
    // reference must not be used again; only the spectrum is asked about it.
    world.keepAcrossScenes(preview.gameObject());
    world.unloadSceneObjects(); // the scene changes
    frames(6);
    EXPECT_GT(heardAtBin(40), 0.2f);
    EXPECT_LT(heardAtBin(80), 1e-4f);
    // Six steps before the scene change and six after it: the kept source neither restarted nor
    // skipped.
    EXPECT_EQ(preview.time(), 12 * 800.0 / 48000);

    preview.gameObject().setActive(false);
    frames(6);
    EXPECT_LT(heardAtBin(40), 1e-4f);
}

TEST_F(AudioSourceFixture, SpectrumDataIsThatOfTheSourceAlone) {
    auto& low = source("low", toneOnBin(30));
    auto& high = source("high", toneOnBin(90));
    low.play();
    high.play();
    high.setVolume(0.5f);
    frames(6);
    // Blackman-Harris has very low side lobes, so a tone 60 bins away leaks next to nothing and a
    // level at bin 90 could only come from the other source.
    const auto lowBins = low.spectrumData(kBins, 0, SpectrumWindow::BlackmanHarris);
    const auto highBins = high.spectrumData(kBins, 1, SpectrumWindow::BlackmanHarris);
    EXPECT_EQ(std::max_element(lowBins.begin(), lowBins.end()) - lowBins.begin(), 30);
    EXPECT_LT(lowBins[90], 1e-4f);
    // The tone's amplitude of 0.5 times the volume of 0.5 gives 0.25, so the source's volume is
    // part of its spectrum.
    EXPECT_NEAR(highBins[90], 0.25f, 0.01f);
}

TEST_F(AudioSourceFixture, SceneFilesSetTheFieldsAndNameClipsByPath) {
    const fs::path root = fs::path(::testing::TempDir()) / "corvalis-audio-assets";
    fs::create_directories(root / "sounds");
    {
        std::ofstream(root / "sounds" / "broken.ogg") << "OggS and then nothing useful";
    }
    // Roots and cache are shared by the whole process. The old roots are put back at the end, and
    // the cache is cleared both times so that no clip loaded under one set of roots is served
    // under the other.
    const auto previousRoots = platform::AssetPaths::roots();
    platform::AssetPaths::setRoots({root});
    platform::AssetLoaders::clearCache();

    // A WAV written by hand: one second of silence, 16-bit mono at 24 kHz.
    {
        std::ofstream wav(root / "sounds" / "quiet.wav", std::ios::binary);
        // Writes the low BYTES bytes of VALUE, lowest first, as WAV wants its numbers.
        const auto put = [&](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) {
                wav.put(static_cast<char>(value >> (8 * i)));
            }
        };
        wav << "RIFF";
        // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk, 8
        // for the data chunk's header, then 24000 samples of 2 bytes.
        put(36 + 48000, 4);
        wav << "WAVEfmt ";
        // In order: chunk length 16, PCM, one channel, 24000 frames a second, 48000 bytes a
        // second, 2 bytes a frame, 16 bits a sample.
        put(16, 4), put(1, 2), put(1, 2), put(24000, 4), put(48000, 4), put(2, 2), put(16, 2);
        wav << "data";
        put(48000, 4);
        for (int i = 0; i < 24000; ++i) {
            put(0, 2);
        }
    }
    const fs::path scene = root / "audio-scene.json";
    // The temporary stream closes at the end of this statement, so the scene is complete on disk
    // before it is loaded.
    std::ofstream(scene) << R"({"objects": [
        {"id": "music", "name": "Music", "components": [
            {"type": "AudioSource", "fields": {"clip": "sounds/quiet.wav", "volume": 0.5, "loop": true, "playOnAwake": false}}]},
        {"id": "broken", "name": "Broken", "components": [
            {"type": "AudioSource", "fields": {"clip": "sounds/broken.ogg"}}]}
    ]})";

    audio_test::LogCapture log;
    const auto issues = world.system<platform::SceneManager>().loadSceneFileNow(scene.string(), "AudioTest");
    // A clip that cannot be decoded is not a scene issue: the scene loads without complaint and
    // the failure shows only in the log, with the file's full path.
    EXPECT_TRUE(issues.empty()) << platform::describeIssues(issues);
    auto* music = world.findObject("Music")->getComponent<AudioSource>();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->clip().path, "sounds/quiet.wav");
    ASSERT_TRUE(music->clip());
    // One second at 24 kHz holds 24000 frames; the loaded clip counts them at the output rate, so
    // 48000.
    EXPECT_EQ(music->clip()->frames(), 48000);
    EXPECT_EQ(music->volume(), 0.5f);
    EXPECT_TRUE(music->loop());
    EXPECT_FALSE(music->isPlaying()) << "playOnAwake false";

    auto* broken = world.findObject("Broken")->getComponent<AudioSource>();
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(log.contains((root / "sounds" / "broken.ogg").string()));
    EXPECT_EQ(broken->clip()->frames(), 0);
    frames(3);
    EXPECT_FALSE(broken->isPlaying()) << "a clip that cannot be decoded plays as silence of length 0";

    platform::AssetPaths::setRoots(previousRoots);
    platform::AssetLoaders::clearCache();
}

} // namespace
