/*
 * Steps a small World at a fixed rate and checks what a VideoPlayback component shows, with the
 * null decoder counting frames in place of real decoding. The Video fixture gives each test one
 * object with a clip of 45 frames at 30 per second and a render target. Tests call play, pause or
 * stop, advance time with run, and then read the frame number or the decoder's count. The last
 * test needs no world: it loads clip descriptions through AssetLoaders and checks which are
 * refused.
 */
#include <gtest/gtest.h>

#include "../scene3d/AssetFolder.h"
#include "platform/core/World.h"
#include "platform/video/VideoPlayback.h"
#include "platform/video/VideoSystem.h"

using namespace platform;

namespace {

Asset<VideoClip> clipOf(double frameRate, std::int64_t frameCount) {
    auto clip = std::make_shared<VideoClip>();
    clip->frameRate = frameRate;
    clip->frameCount = frameCount;
    clip->width = 64;
    clip->height = 36;
    return {"videos/test.json", clip};
}

class Video : public testing::Test {
protected:
    // Relies on the declaration order of the members: world is built before object, and object
    // before video.
    Video() : object(world.createObject("screen")), video(object.addComponent<VideoPlayback>()) {
        video.clip = clipOf(30, 45);
        video.targetTexture.resource = Texture::renderTarget("screen", 64, 36);
    }

    void run(int frames) {
        // At 60 steps a second, two steps make one frame of the 30 per second clip.
        for (int i = 0; i < frames; ++i) {
            world.step(1.0 / 60);
        }
    }
    std::int64_t presented() {
        // The cast is unchecked, so it holds only while the world's video system runs the null
        // decoder.
        return static_cast<NullVideoDecoder&>(world.system<VideoSystem>().decoder()).framesPresented();
    }

    World world;
    GameObject& object;
    VideoPlayback& video;
};

} // namespace

TEST_F(Video, NullBackendCountsFramesAtTheClipsRate) {
    video.play();
    run(61);  // the first frame shows frame 0, sixty more are one second
    EXPECT_EQ(video.frame(), 30);
    EXPECT_EQ(presented(), 31) << "each frame reached is presented once";

    // That makes 121 steps, 2 s of play in a 1.5 s clip: the frame stops at 44, and 14 more
    // presents bring 31 to 45.
    run(60);
    EXPECT_EQ(video.frame(), 44) << "the end holds the last frame";
    EXPECT_FALSE(video.isPlaying());
    EXPECT_EQ(presented(), 45);
}

TEST_F(Video, LoopingWrapsAndStopRewinds) {
    video.isLooping = true;
    video.play();
    run(1 + 100);  // 100 / 60 s = 50 frames into a 45-frame clip
    EXPECT_TRUE(video.isPlaying());
    // Frame 50 wraps to 50 - 45 = 5.
    EXPECT_EQ(video.frame(), 5);

    video.pause();
    run(10);
    EXPECT_EQ(video.frame(), 5);

    video.stop();
    EXPECT_EQ(video.frame(), -1);
    video.play();
    run(1);
    EXPECT_EQ(video.frame(), 0);
}

TEST_F(Video, PlayOnAwakeNeedsAClip) {
    // Stopped first, so that only the new activation can account for the playing state.
    video.stop();
    object.setActive(false);
    object.setActive(true);
    EXPECT_TRUE(video.isPlaying()) << "plays on each activation";

    auto& silent = world.createObject("silent").addComponent<VideoPlayback>();
    EXPECT_FALSE(silent.isPlaying()) << "nothing to play yet";
    silent.play();
    EXPECT_FALSE(silent.isPlaying());
}

TEST_F(Video, MaterialOverrideShowsInTheRenderersOwnMaterial) {
    auto& renderer = world.createObject("tv").addComponent<MeshRenderer>();
    auto shared = std::make_shared<Material>();
    renderer.setSharedMaterial(shared);
    video.renderMode = VideoRenderMode::MaterialOverride;
    video.targetMaterialRenderer = &renderer;
    video.play();
    run(1);

    auto shown = renderer.sharedMaterial()->getTexture(Material::kMainTexture);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, video.outputTexture());
    EXPECT_TRUE(shown->isRenderTarget());
    EXPECT_EQ(shown->width(), 64);
    // The texture went to the renderer's own material; the one handed in stays as it was.
    EXPECT_EQ(shared->mainTexture(), nullptr);
}

TEST(VideoClipAsset, DescriptionsMustGiveTimeAndSize) {
    AssetFolder assets;
    assets.write("videos/ok.json", R"({"media": "videos/ok.webm", "frameRate": 25, "frameCount": 50, "width": 320, "height": 180})");
    assets.write("videos/still.json", R"({"frameRate": 0, "frameCount": 50, "width": 320, "height": 180})");
    assets.write("videos/escape.json", R"({"media": "../secret", "frameRate": 25, "frameCount": 5, "width": 3, "height": 3})");
    std::string error;
    auto ok = std::static_pointer_cast<const VideoClip>(AssetLoaders::load(typeid(VideoClip), "videos/ok.json", error));
    ASSERT_NE(ok, nullptr) << error;
    EXPECT_DOUBLE_EQ(ok->lengthSeconds(), 2.0);
    for (const char* bad : {"videos/still.json", "videos/escape.json"}) {
        // Cleared so that a message from an earlier load cannot satisfy the check below.
        error.clear();
        EXPECT_EQ(AssetLoaders::load(typeid(VideoClip), bad, error), nullptr) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}
