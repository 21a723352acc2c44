/*
 * Each test starts voices on a bare mixer, renders an exact number of frames and checks the
 * samples and the voice status that follow. Control calls such as seek, pause and resume take
 * effect in the rendered sound at the next pull, while status reflects them at once. Most clips
 * carry their own frame number in their samples, so indexAt can tell which clip frame was heard at
 * a given output frame. That only works while a single voice is audible, because the mixer adds
 * voices together.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/Mixer.h"

namespace {

using audio_test::indexAt;
using audio_test::indexClip;
using platform::Mixer;
using platform::VoiceStart;

// Drives the mixer directly, as an exact device would, keeping everything it produced.
class MixerFixture : public ::testing::Test {
protected:
    // Output is interleaved stereo, so the buffer holds two floats per frame and frame n sits at
    // 2n (left) and 2n + 1 (right). Time passes for the mixer only through these calls.
    std::vector<float> pull(std::int64_t frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        mixer.render(out, platform::DeviceTiming{0, 0, false});
        pulled += frames;
        return out;
    }
    platform::VoiceStatus status(platform::VoiceId voice) { return mixer.status(voice, 0); }

    Mixer mixer;
    std::int64_t pulled = 0;
};

// Samples are scaled by 1/32768, so 8192 gives 0.25 and -4096 gives -0.125, which the voice volume
// halves to -0.0625. Frames 0 to 49 hold both voices: 2 * 0.1875 = 0.375. From frame 50 only the
// first is left: 2 * 0.25 = 0.5. The volumes are set before the first pull, so they hold from
// frame 0.
TEST_F(MixerFixture, VoicesSumWithTheirVolumesAndTheMasterVolume) {
    mixer.start(audio_test::constantClip(8192, 100));                     // 0.25
    const auto second = mixer.start(audio_test::constantClip(-4096, 50)); // -0.125, shorter
    mixer.setVolume(second, 0.5f);
    mixer.setMasterVolume(2.0f);
    const auto out = pull(100);
    for (std::size_t frame = 0; frame < 100; ++frame) {
        const float expected = frame < 50 ? 2.0f * (0.25f - 0.0625f) : 2.0f * 0.25f;
        ASSERT_FLOAT_EQ(out[2 * frame], expected) << "frame " << frame;
        ASSERT_FLOAT_EQ(out[2 * frame + 1], expected) << "frame " << frame;
    }
}

TEST_F(MixerFixture, PauseHoldsThePositionAndResumePlaysOnFromIt) {
    const auto music = mixer.start(indexClip(48000));
    pull(1000);
    mixer.pause(music);
    EXPECT_EQ(status(music).positionFrames, 1000);
    EXPECT_TRUE(status(music).paused);
    const auto whilePaused = pull(500);
    EXPECT_EQ(status(music).positionFrames, 1000);
    EXPECT_TRUE(std::all_of(whilePaused.begin(), whilePaused.end(), [](float s) { return s == 0.0f; }));

    mixer.resume(music);
    // The position names the next frame to play: after frames 1000 to 1009 have been rendered it
    // reads 1010.
    const auto after = pull(10);
    EXPECT_EQ(indexAt(after, 0), 1000);
    EXPECT_EQ(indexAt(after, 9), 1009);
    EXPECT_EQ(status(music).positionFrames, 1010);
    EXPECT_TRUE(status(music).playing);
}

TEST_F(MixerFixture, SeekThenPlayStartsAtExactlyThatFrame) {
    // Starting paused and rendering once puts the voice in the mixer with nothing played, so the
    // seek below acts on a voice the mixer already knows.
    const auto music = mixer.start(indexClip(100000), VoiceStart{.paused = true});
    pull(480);
    mixer.seek(music, 54321);
    // Read before the callback has seen the seek: the position asked for, not a stale one.
    EXPECT_EQ(status(music).positionFrames, 54321);
    EXPECT_FALSE(status(music).playing);
    mixer.resume(music);
    auto out = pull(480);
    for (std::int64_t frame = 0; frame < 480; ++frame) {
        ASSERT_EQ(indexAt(out, frame), 54321 + frame);
    }
    // Seeking a playing voice jumps at the next period, without a stray frame.
    mixer.seek(music, 7);
    out = pull(4);
    EXPECT_EQ(indexAt(out, 0), 7);
    EXPECT_EQ(indexAt(out, 3), 10);
}

TEST_F(MixerFixture, LoopingWrapsAndAPlayedOutVoiceHoldsAtItsEnd) {
    // In 700 frames the 300-frame loop wraps at 300 and 600, so output frame 699 is clip frame 99
    // and the position ends at 100.
    const auto loop = mixer.start(indexClip(300), VoiceStart{.loop = true});
    // Volume 0 keeps this voice out of the sum, so indexAt reads the loop alone, yet its position
    // still advances to the end.
    const auto once = mixer.start(indexClip(300), VoiceStart{.volume = 0.0f});
    const auto out = pull(700);
    EXPECT_EQ(indexAt(out, 299), 299);
    EXPECT_EQ(indexAt(out, 300), 0);
    EXPECT_EQ(indexAt(out, 699), 99);
    EXPECT_EQ(status(loop).positionFrames, 100);
    EXPECT_TRUE(status(loop).playing);

    // Without oneShot a voice outlives its clip: it stops playing but keeps its slot and its end
    // position, here 300.
    EXPECT_TRUE(status(once).alive);
    EXPECT_FALSE(status(once).playing);
    EXPECT_EQ(status(once).positionFrames, 300);
    // A played-out voice can be moved back and played again (a revival does this to the music).
    mixer.seek(once, 100);
    // From here this voice must be the only audible one, so it is turned up and the loop is
    // stopped before the sample is read.
    mixer.setVolume(once, 1.0f);
    mixer.setLooping(loop, false);
    mixer.stop(loop);
    mixer.resume(once);
    EXPECT_EQ(indexAt(pull(1), 0), 100);
}

TEST_F(MixerFixture, StoppedVoicesAndFinishedOneShotsFreeTheirSlots) {
    audio_test::LogCapture log;
    std::vector<platform::VoiceId> voices;
    for (int i = 0; i < platform::kMaxVoices; ++i) {
        voices.push_back(mixer.start(indexClip(10), VoiceStart{.oneShot = true}));
        ASSERT_TRUE(voices.back());
    }
    // With every slot taken, start returns an id that tests false and logs the reason.
    EXPECT_FALSE(mixer.start(indexClip(10)));
    EXPECT_TRUE(log.contains("voices are busy"));

    pull(10); // every one-shot plays out
    EXPECT_FALSE(status(voices[0]).alive);
    const auto fresh = mixer.start(indexClip(1000));
    ASSERT_TRUE(fresh);

    // A handle to a voice whose slot was reused no longer reaches anything.
    mixer.stop(fresh);
    EXPECT_FALSE(status(fresh).alive);
    // The stopped voice's slot is expected back only after a render has followed the stop.
    pull(1);
    const auto reused = mixer.start(indexClip(1000));
    // The check on the stale handle means something only if the new voice really sits in the same
    // slot, hence the assertion.
    ASSERT_EQ(reused.slot, fresh.slot);
    mixer.pause(fresh);
    pull(10);
    EXPECT_TRUE(status(reused).playing);
    EXPECT_EQ(status(reused).positionFrames, 10);
}

// The voice is resumed last, behind 3000 seeks, so any sound shows that the whole backlog has
// arrived. Two pulls stay silent because the resume is still waiting; the third plays frame 2999,
// the target of the last seek. A resume that overtook the seeks would start from an earlier frame.
TEST_F(MixerFixture, CommandsBeyondTheQueueAreDeliveredInOrder) {
    const auto music = mixer.start(indexClip(10000), VoiceStart{.paused = true});
    for (int i = 0; i < 3000; ++i) {
        mixer.seek(music, i);
    }
    mixer.resume(music);
    // Each pull takes what the queue holds; collect() refills it from the backlog.
    EXPECT_EQ(pull(1)[0], 0.0f);
    mixer.collect();
    EXPECT_EQ(pull(1)[0], 0.0f);
    mixer.collect();
    EXPECT_EQ(indexAt(pull(1), 0), 2999);
    const auto out = pull(3);
    EXPECT_EQ(indexAt(out, 0), 3000);
    EXPECT_EQ(indexAt(out, 2), 3002);
}

TEST_F(MixerFixture, AnEmptyClipPlaysAsSilenceOfLengthZero) {
    const auto voice = mixer.start(platform::AudioClip::silent("broken.ogg"));
    const auto out = pull(100);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
    EXPECT_FALSE(status(voice).playing);
    EXPECT_EQ(status(voice).positionFrames, 0);
}

} // namespace

// A stream voice plays what was written, in order across the ring's wrap, plays silence
// where the writer is behind (never waits, never repeats), and holds while paused.
TEST_F(MixerFixture, AStreamVoicePlaysWhatWasWrittenAndHoldsWhilePaused) {
    // The ring holds 64 frames, small enough for the writes below to fill it and wrap.
    auto stream = std::make_shared<platform::AudioStream>(64);
    // Writes count frames whose left sample is the number i and whose right is -i, so both the
    // order and the channels can be checked. The result is how many frames the ring accepted, not
    // samples.
    const auto write = [&](int from, int count) {
        std::vector<std::int16_t> pcm;
        for (int i = from; i < from + count; ++i) {
            pcm.insert(pcm.end(), {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i)});
        }
        return stream->write(pcm);
    };
    EXPECT_EQ(write(1, 50), 50);
    // Only 64 - 50 = 14 frames fit, so the ring now ends with frame 64 and the next write goes on
    // from 65.
    EXPECT_EQ(write(51, 50), 14) << "a full ring takes no more";
    const auto voice = mixer.startStream(stream, VoiceStart{.paused = true});
    EXPECT_EQ(pull(16)[0], 0.0f) << "started paused";

    mixer.resume(voice);
    auto out = pull(40);
    EXPECT_FLOAT_EQ(out[0] * 32768, 1.0f);
    EXPECT_FLOAT_EQ(out[39 * 2] * 32768, 40.0f);
    EXPECT_FLOAT_EQ(out[39 * 2 + 1] * 32768, -40.0f);
    // The 40 frames just played made room: 24 are left (41 to 64), and these 30 bring the total to
    // 54.
    EXPECT_EQ(write(65, 30), 30) << "wraps around the ring";
    // Asking for 60 frames with 54 in the ring gives 41 to 94 at output frames 0 to 53, then
    // silence from frame 54.
    out = pull(60);
    EXPECT_FLOAT_EQ(out[0] * 32768, 41.0f);
    EXPECT_FLOAT_EQ(out[53 * 2] * 32768, 94.0f);
    EXPECT_EQ(out[54 * 2], 0.0f) << "nothing written yet: silence";

    mixer.pause(voice);
    // Writing goes on during the pause, but the paused voice takes nothing from the ring, so frame
    // 95 is still next after the resume.
    write(95, 10);
    EXPECT_EQ(pull(20)[0], 0.0f);
    mixer.resume(voice);
    EXPECT_FLOAT_EQ(pull(1)[0] * 32768, 95.0f) << "on from where it held";
    EXPECT_TRUE(status(voice).playing);
    mixer.stop(voice);
    mixer.collect();
    EXPECT_FALSE(status(voice).alive);
}
