// Decoding a 720p clip through the media decoder: pictures per second when the player asks
// for each frame as fast as it can (the decoding thread's own pace), what a player at the
// clip's rate pays on the frame thread per present, and the demo level drawn offscreen with
// and without a looping 720p video playing in it. Reports only; nothing asserts a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "TestClip.h"
#include "main/GuideTap.h"
#include "main/MainLine.h"
#include "platform/core/Asset.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/present/Display.h"
#include "platform/present/RenderBridge.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/QualitySettings.h"
#include "platform/scene3d/Texture.h"
#include "platform/video/MediaVideoDecoder.h"
#include "platform/video/VideoClip.h"
#include "platform/video/VideoPlayback.h"
#include "platform/video/VideoSystem.h"

namespace {

constexpr int kFrames = 150;

// Counts the pictures, and passes them on to `next` when there is one.
class CountingSink final : public platform::VideoFrameSink {
public:
    void showFrame(const platform::Texture& target, int width, int height,
                   std::span<const std::uint8_t> rgba) override {
        ++shown;
        benchmark::DoNotOptimize(rgba.data());
        if (next) {
            next->showFrame(target, width, height, rgba);
        }
    }
    long shown = 0;
    platform::VideoFrameSink* next = nullptr;
};

const std::filesystem::path& clipFolder() {
    static const auto folder =
        std::filesystem::temp_directory_path() / ("corvalis-video-bench-" + std::to_string(::getpid()));
    return folder;
}

// The clip, made once: 720p at 30 frames a second with a sound track, 5 s long.
const std::shared_ptr<const platform::VideoClip>& clip720pAsset() {
    static const std::shared_ptr<const platform::VideoClip> clip = [] {
        const auto& folder = clipFolder();
        std::filesystem::create_directories(folder);
        std::string error;
        const corvalis_test::ClipSpec spec{.width = 1280,
                                           .height = 720,
                                           .frameRate = 30,
                                           .frameCount = kFrames,
                                           .toneHz = 440,
                                           .detailed = true};
        const std::string path = corvalis_test::writeTestClipAsset(folder, "bench", spec, error);
        if (path.empty()) {
            std::fprintf(stderr, "cannot make the clip: %s\n", error.c_str());
            std::exit(1);
        }
        auto loaded = platform::loadVideoClipAsset(folder / path, error);
        std::atexit([] { std::filesystem::remove_all(clipFolder()); });
        return loaded;
    }();
    return clip;
}

const platform::VideoClip& clip720p() {
    const auto& clip = *clip720pAsset();
    platform::AssetPaths::setRoots({CORVALIS_ASSET_DIR, CORVALIS_GENERATED_ASSET_DIR, clipFolder()});
    return clip;
}

void BM_Decode720p(benchmark::State& state) {
    const platform::VideoClip& clip = clip720p();
    const auto target = platform::Texture::renderTarget("screen", clip.width, clip.height);
    CountingSink sink;
    long frames = 0;
    for (auto _ : state) {
        platform::MediaVideoDecoder decoder(sink, {std::chrono::seconds(10)});
        for (int frame = 0; frame < kFrames; ++frame) {
            decoder.present(clip, frame, *target);
        }
        frames += kFrames;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["shown"] = static_cast<double>(sink.shown);
}
BENCHMARK(BM_Decode720p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A player at 30 frames a second: the decoder runs ahead, so present() should cost only the
// hand-over. Reports the frame thread's time per present after the first (manual time), the
// worst of those, the first one (which opens the file and waits for its first picture), and
// the frames that were not ready in time.
void BM_Present720pAtClipRate(benchmark::State& state) {
    const platform::VideoClip& clip = clip720p();
    const auto target = platform::Texture::renderTarget("screen", clip.width, clip.height);
    CountingSink sink;
    long presents = 0;
    double first = 0;
    double worst = 0;
    for (auto _ : state) {
        platform::MediaVideoDecoder decoder(sink);
        double busy = 0;
        const auto period = std::chrono::microseconds(1'000'000 / 30);
        auto next = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kFrames; ++frame) {
            std::this_thread::sleep_until(next);
            next += period;
            const auto start = std::chrono::steady_clock::now();
            decoder.present(clip, frame, *target);
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (frame == 0) {
                first = std::max(first, took);
            } else {
                busy += took;
                worst = std::max(worst, took);
            }
        }
        presents += kFrames;
        state.SetIterationTime(busy / (kFrames - 1));
    }
    state.counters["first_ms"] = first * 1e3;
    state.counters["worst_us"] = worst * 1e6;
    state.counters["missed"] = static_cast<double>(presents - sink.shown);
}
BENCHMARK(BM_Present720pAtClipRate)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2);

platform::gfx::Renderer& glRenderer() {
    static platform::present::Display display = [] {
        platform::WindowOptions options;
        options.offscreen = true;
        options.hidden = true;
        options.width = 64;
        options.height = 64;
        std::string error;
        auto opened = platform::present::Display::open(options, error);
        if (!opened) {
            std::fprintf(stderr, "no offscreen renderer: %s\n", error.c_str());
            std::exit(1);
        }
        return std::move(*opened);
    }();
    return *display.renderer;
}

// The demo level under autoplay drawn at 1280x720, two game steps (120 Hz) per drawn frame,
// as bench/present draws it. With "video" 1 a looping 720p clip with sound plays meanwhile:
// "picture" 0 decodes it into a counting sink only; 1 uploads each picture and draws it on
// the camera's far plane at half opacity, as a level shows it.
void BM_DemoLevelWithVideo(benchmark::State& state) {
    using namespace platform;
    const bool withVideo = state.range(0) == 1;
    const bool drawn = state.range(1) == 1;
    const VideoClip& clip = clip720p();
    gfx::Renderer& renderer = glRenderer();
    Preferences::store().setInt("DisplayQualityLevel", 0);
    CountingSink sink; // outlives the world's decoder
    World world;
    world.setFixedStep(1.0 / 120);
    auto& bridge = world.system<present::RenderBridge>();
    bridge.attach(renderer, {1280, 720});
    sink.next = drawn ? &bridge.frameSink() : nullptr;
    world.system<VideoSystem>().setDecoder(std::make_unique<MediaVideoDecoder>(sink));
    auto& scenes = world.system<SceneManager>();
    scenes.beforeCreation = [&world](const std::vector<GameObject*>&) {
        Tessaro::main::GuideTap::MakeAllAutomatic(world);
    };
    if (!scenes.loadSceneNow("Demo").empty()) {
        bridge.detach();
        state.SkipWithError("the demo level does not load");
        return;
    }
    if (withVideo) {
        auto& video = world.createObject("Screen").addComponent<VideoPlayback>();
        video.playOnAwake = false;
        video.isLooping = true;
        video.clip = {"videos/bench.json", clip720pAsset()};
        if (drawn) {
            video.renderMode = VideoRenderMode::CameraFarPlane;
            video.targetCamera.reset(Camera::main(world));
            video.targetCameraAlpha = 0.5f;
        } else {
            video.targetTexture = {"screen", Texture::renderTarget("screen", clip.width, clip.height)};
        }
        video.play();
    }
    const auto step = [&world] {
        InputFrame input;
        const auto* line = world.findComponent<Tessaro::main::MainLine>();
        input.pointerPressed = line && line->EnabledStart && !line->start;
        world.step(1.0 / 120, input);
    };
    for (auto _ : state) {
        step();
        step();
        auto image = renderer.renderToImage(bridge.frame(), 1280, 720);
        benchmark::DoNotOptimize(image);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["video_frames"] = static_cast<double>(sink.shown);
    bridge.detach();
    Preferences::store().deleteKey("DisplayQualityLevel");
    QualitySettings::setLevel(0);
}
BENCHMARK(BM_DemoLevelWithVideo)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->ArgNames({"video", "picture"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);

} // namespace
