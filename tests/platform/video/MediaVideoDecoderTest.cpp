/*
 * Decodes real clips written on the fly and compares pictures and sound with what each clip's
 * specification predicts. One fixture calls the decoder directly; the other installs it in a
 * world's video system and drives it through a playback component in steps of 1/60 s. Either way a
 * recording sink collects the pictures, which are recognised by their colours, while sound is
 * measured at the mixer. The last test gives the decoder absent, damaged and truncated media.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "../scene3d/AssetFolder.h"
#include "LogCapture.h"
#include "RecordingFrameSink.h"
#include "TestClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/World.h"
#include "platform/video/MediaVideoDecoder.h"
#include "platform/video/VideoPlayback.h"
#include "platform/video/VideoSystem.h"

using namespace platform;
using corvalis_test::ClipSpec;
using corvalis_test::RecordingFrameSink;

namespace {

// Slow machines and sanitizers: the tests wait for every frame, so what they see is exact.
const MediaVideoDecoder::Options kPatient{std::chrono::seconds(20)};

// Writes the media and its asset file into the folder, then loads the asset back. Failures are
// only expectations, because fatal assertions cannot be used in a function that returns a value;
// the caller goes on after one.
Asset<VideoClip> makeClip(const AssetFolder& folder, const std::string& name, const ClipSpec& spec) {
    std::string error;
    const std::string path = corvalis_test::writeTestClipAsset(folder.root(), name, spec, error);
    EXPECT_FALSE(path.empty()) << error;
    const auto clip = loadVideoClipAsset(folder.root() / path, error);
    EXPECT_TRUE(clip) << error;
    return {path, clip};
}

// The colour at (X, Y) of a shown picture is EXPECTED, give or take the codec's rounding.
testing::AssertionResult looksLike(const RecordingFrameSink::Shown& shown, int x, int y,
                                   corvalis_test::Rgb expected) {
    const std::uint8_t* p = shown.pixel(x, y);
    // The channel that is furthest off decides. Up to 12 is tolerated for colour, but alpha must
    // be exactly 255.
    const int off =
        std::max({std::abs(p[0] - expected.r), std::abs(p[1] - expected.g), std::abs(p[2] - expected.b)});
    if (off <= 12 && p[3] == 255) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << ","
                                       << int(p[1]) << "," << int(p[2]) << "," << int(p[3]) << ", expected "
                                       << int(expected.r) << "," << int(expected.g) << "," << int(expected.b);
}

// Frame FRAME of a plain clip: its own colour, the top-left quarter white.
testing::AssertionResult isFrame(const RecordingFrameSink::Shown& shown, int frame) {
    // In a 64x48 picture this point lies in the bottom right quarter, which has the frame's
    // colour, and (8, 6) lies in the white quarter. Checking both also catches a picture that is
    // flipped.
    if (auto fill = looksLike(shown, 48, 36, corvalis_test::clipColour(frame)); !fill) {
        return fill << " (frame " << frame << ")";
    }
    return looksLike(shown, 8, 6, {255, 255, 255});
}

// The root mean square of 2048 mixer samples: 0 for silence, and about 0.35 for a steady sine of
// amplitude 0.5.
float loudness(World& world) {
    AudioEngine& engine = world.system<AudioSystem>().engine();
    std::vector<float> heard(2048);
    engine.mixer().heardOutput(0, engine.nowNanos(), heard);
    double sum = 0;
    for (const float s : heard) {
        sum += double(s) * s;
    }
    return static_cast<float>(std::sqrt(sum / heard.size()));
}

class MediaDecoding : public testing::Test {
protected:
    const Texture& screen() { return *target; }

    AssetFolder folder;
    RecordingFrameSink sink;
    std::shared_ptr<const Texture> target = Texture::renderTarget("screen", 64, 48);
};

// A player in a world whose video system decodes for real.
class MediaPlayback : public MediaDecoding {
protected:
    MediaPlayback() : video(world.createObject("screen").addComponent<VideoPlayback>()) {
        world.system<VideoSystem>().setDecoder(std::make_unique<MediaVideoDecoder>(sink, kPatient));
        // Keeps playback from starting by itself, so each test sets its clip first and then calls
        // play.
        video.playOnAwake = false;
        video.targetTexture = {"textures/screen.json", target};
    }

    // Counts world steps, not pictures: in the tests below two steps advance the clip by one
    // frame.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            world.step(1.0 / 60);
        }
    }

    // Declared before the reference into it. As a member of the derived class it is also destroyed
    // before the base's sink, which the decoder it owns writes to.
    World world;
    VideoPlayback& video;
};

} // namespace

TEST_F(MediaDecoding, EveryFrameInOrderAtTheClipsSize) {
    const auto clip = makeClip(folder, "plain", ClipSpec{.frameCount = 30});
    MediaVideoDecoder decoder(sink, kPatient);
    for (int frame = 0; frame < 30; ++frame) {
        decoder.present(*clip.get(), frame, screen());
    }
    // Each present call must yield exactly one picture. This stops the test on a mismatch, since
    // the loop below indexes by frame.
    ASSERT_EQ(sink.shown.size(), 30u);
    for (int frame = 0; frame < 30; ++frame) {
        const auto& shown = sink.shown[static_cast<std::size_t>(frame)];
        EXPECT_EQ(shown.target, target.get());
        ASSERT_EQ(shown.width, 64);
        ASSERT_EQ(shown.height, 48);
        ASSERT_EQ(shown.rgba.size(), 64u * 48 * 4);
        EXPECT_TRUE(isFrame(shown, frame)) << "the picture of each time stamp, top row first";
    }
}

TEST_F(MediaDecoding, SkippedFramesAndAJumpBack) {
    const auto clip = makeClip(folder, "plain", ClipSpec{.frameCount = 30});
    MediaVideoDecoder decoder(sink, kPatient);
    // Covers the next frame, gaps that skip pictures, and a return from 29, the last frame of the
    // clip, to the beginning.
    for (const int frame : {0, 4, 5, 17, 29, 0, 1}) {
        decoder.present(*clip.get(), frame, screen());
    }
    ASSERT_EQ(sink.shown.size(), 7u);
    const int expected[] = {0, 4, 5, 17, 29, 0, 1};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_TRUE(isFrame(sink.shown[i], expected[i])) << "presentation " << i;
    }
}

TEST_F(MediaDecoding, ScalesToTheClipsSize) {
    auto clip = makeClip(folder, "plain", ClipSpec{.frameCount = 3});
    // A copy that claims twice the media's 64x48, so that the output size shows which of the two
    // the decoder follows.
    VideoClip larger = *clip.get();
    larger.width = 128;
    larger.height = 96;
    MediaVideoDecoder decoder(sink, kPatient);
    decoder.present(larger, 0, screen());
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].width, 128);
    EXPECT_EQ(sink.shown[0].rgba.size(), 128u * 96 * 4);
    // This point lies outside 64x48, so it has the right colour only if the picture was really
    // scaled and not just copied into a corner.
    EXPECT_TRUE(looksLike(sink.shown[0], 100, 80, corvalis_test::clipColour(0)));
}

TEST_F(MediaPlayback, StopAndLoopStartOver) {
    video.clip = makeClip(folder, "plain", ClipSpec{.frameCount = 30});
    video.play();
    // The first step shows frame 0 and the other 20 advance the clip by 10 frames.
    run(21); // frames 0 to 10
    ASSERT_EQ(video.frame(), 10);
    EXPECT_TRUE(isFrame(sink.shown.back(), 10));

    video.stop();
    video.play();
    run(1);
    EXPECT_TRUE(isFrame(sink.shown.back(), 0)) << "a replay begins at the first picture";

    video.isLooping = true;
    // The replay stands at frame 0, so it reaches 35, and 35 - 30 = 5.
    run(70); // 35 frames on: past the end, around to frame 5
    ASSERT_EQ(video.frame(), 5);
    EXPECT_TRUE(isFrame(sink.shown.back(), 5));
}

TEST_F(MediaPlayback, TheSoundPlaysAndPausesWithThePicture) {
    // Sixty frames last 2 s, while the playing steps below add up to about 0.67 s. The clip never
    // runs out, so silence can come only from pause or stop.
    video.clip = makeClip(folder, "tone", ClipSpec{.frameCount = 60, .toneHz = 440});
    video.play();
    run(30);
    EXPECT_NE(world.system<VideoSystem>().decoder().sound(screen()), nullptr);
    EXPECT_GT(loudness(world), 0.2f) << "a 0.5 sine is heard";

    video.pause();
    // The world keeps stepping during the pause, so loudness is measured half a second after it
    // and not at the moment of the call.
    run(30);
    EXPECT_LT(loudness(world), 1e-4f) << "paused with the picture";

    video.play();
    run(10);
    EXPECT_GT(loudness(world), 0.1f) << "and on again";

    video.stop();
    run(30);
    EXPECT_LT(loudness(world), 1e-4f);
}

TEST_F(MediaPlayback, AClipWithoutSoundIsSilent) {
    video.clip = makeClip(folder, "plain", ClipSpec{.frameCount = 30});
    video.play();
    run(30);
    EXPECT_EQ(world.system<VideoSystem>().decoder().sound(screen()), nullptr);
    EXPECT_EQ(loudness(world), 0.0f);
    // Shows that the clip really played; otherwise the silence would prove nothing.
    EXPECT_FALSE(sink.shown.empty());
}

TEST_F(MediaDecoding, HostileMediaIsReportedOnceAndShowsNothing) {
    std::string error;
    // A valid file is made first, and the truncated cases below are cut from its bytes.
    ASSERT_TRUE(corvalis_test::writeTestClip(folder.root() / "whole.webm", ClipSpec{.frameCount = 30}, error))
        << error;
    // Binary mode keeps the bytes unchanged on platforms that translate line endings in text mode.
    std::ifstream in(folder.root() / "whole.webm", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    struct Case {
        const char* name;
        std::string contents;
        bool written;
        const char* message;
        bool someFramesShow;
    };
    const Case cases[] = {
        {"missing", "", false, "no such file in the asset folders", false},
        {"empty", "", true, "cannot be read as media", false},
        {"text", "this is a note, not a video\n", true, "cannot be read as media", false},
        {"header only", whole.substr(0, 40), true, "cannot be read as media", false},
        {"cut in half", whole.substr(0, whole.size() / 2), true, "the media ends at frame", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string media = std::string("videos/") + c.name + ".webm";
        if (c.written) {
            folder.write(media, c.contents);
        }
        // Filled in by hand, so it claims 30 frames of 64x48 whatever the file behind it holds.
        VideoClip clip;
        clip.media = media;
        clip.frameCount = 30;
        clip.width = 64;
        clip.height = 48;
        // The log and the sink are new for each case, so the counts below belong to that case
        // alone.
        corvalis_test::LogCapture log;
        RecordingFrameSink seen;
        {
            // The inner block destroys the decoder before the log is read, so anything logged
            // during its teardown is counted as well.
            MediaVideoDecoder decoder(seen, kPatient);
            for (int frame = 0; frame < 30; ++frame) {
                decoder.present(clip, frame, screen());
            }
            EXPECT_EQ(decoder.sound(screen()), nullptr);
        }
        // Thirty present calls and a sound query went to the same broken media, and together they
        // may log just once.
        ASSERT_EQ(log.lines().size(), 1u) << "one line, however often it is asked for";
        EXPECT_NE(log.lines()[0].find(media), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[0].find(c.message), std::string::npos) << log.lines()[0];
        // Only the file cut in half still shows pictures, those from before the cut.
        EXPECT_EQ(!seen.shown.empty(), c.someFramesShow);
    }
}
