// The bridge from scene components to the renderer: frames per second and draw calls of a
// 20,000-block level drawn offscreen at 1280x720, the CPU time the bridge spends
// describing a frame (also on the null renderer of headless runs), the one-off cost of
// registering a scene's static geometry, and the demo level when it loads.
// Reports only; nothing here asserts a time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "main/GuideTap.h"
#include "main/MainLine.h"
#include "platform/core/Asset.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/present/Display.h"
#include "platform/present/RenderBridge.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/Light.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/scene3d/QualitySettings.h"
#include "platform/scene3d/RenderSettings.h"
#include "platform/scene3d/TrailRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

using namespace platform;

constexpr int kBlocks = 20000;
constexpr int kMovers = 40;
constexpr float kWidth = 1280;
constexpr float kHeight = 720;
constexpr double kStep = 1.0 / 120.0;

// Opened on the first call and then shared by the benchmarks that draw, so its cost falls on
// whichever asks first, outside its timed loop. Without a renderer there is nothing to measure,
// and the process ends. Opening also sets the asset roots, so a caller that needs others must set
// them after this call.
gfx::Renderer& glRenderer() {
    static present::Display display = [] {
        WindowOptions options;
        options.offscreen = true;
        options.hidden = true;
        // The window can be tiny because the benchmarks draw with renderToImage, which is given
        // its own size.
        options.width = 64;
        options.height = 64;
        AssetPaths::setRoots({CORVALIS_ASSET_DIR});
        std::string error;
        auto opened = present::Display::open(options, error);
        if (!opened) {
            std::fprintf(stderr, "no offscreen renderer: %s\n", error.c_str());
            std::exit(1);
        }
        return std::move(*opened);
    }();
    return *display.renderer;
}

MaterialRef makeMaterial(const char* name, Color color) {
    auto material = std::make_shared<Material>(name);
    material->setColor(color);
    return material;
}

// A level like the game's: a road of unit blocks turning between +z and +x every 12
// blocks (two shared materials), a camera following the line 8 behind and 12 above with
// fog to its far clip, a soft-shadowed sun, the line with its trail and a particle
// effect, 40 moving spheres, and a progress bar with its percentage.
class RoadLevel {
public:
    RoadLevel() {
        renderSettings(world).fog = {true, SceneFogMode::Linear, {0.8f, 0.85f, 0.9f, 1}, 20, 70, 0};
        const MaterialRef road = makeMaterial("Road", {0.9f, 0.9f, 0.85f, 1});
        const MaterialRef edge = makeMaterial("Edge", {0.4f, 0.6f, 0.9f, 1});
        Vec3 at{};
        for (int i = 0; i < kBlocks; ++i) {
            GameObject& block = world.createObject("Block");
            block.transform().setPosition({at.x, -0.5f, at.z});
            auto& renderer = block.addComponent<MeshRenderer>();
            renderer.mesh.name = "cube";
            // Every third block takes the edge material. Sharing the two materials, rather than
            // making one for each block, keeps 20,000 blocks down to two distinct looks.
            renderer.setSharedMaterial(i % 3 == 0 ? edge : road);
            ((i / 12) % 2 == 1 ? at.x : at.z) += 1.0f;
        }
        GameObject& sun = world.createObject("Sun");
        sun.transform().setRotation(Quat::euler(50, 30, 0));
        Light& light = sun.addComponent<Light>();
        light.shadows = LightShadows::Soft;
        light.shadowStrength = 0.6f;

        GameObject& eye = world.createObject("Main Camera");
        eye.setTag("MainCamera");
        eye.transform().setRotation(Quat::euler(40, 45, 0));
        Camera& camera = eye.addComponent<Camera>();
        // The same distance at which the fog ends, so blocks are fully fogged where the camera
        // stops drawing them.
        camera.farClipPlane = 70;
        camera.clearFlags = CameraClearMode::SolidColor;
        camera.postProcessing = true;
        camera_ = &eye;

        line_ = &world.createObject("Line");
        auto& body = line_->addComponent<MeshRenderer>();
        body.mesh.name = "cube";
        body.material()->enableKeyword(Material::kEmissionKeyword);
        body.material()->setColor(Material::kEmissionColor, {0.3f, 0.3f, 0.3f, 1});
        line_->addComponent<TrailRenderer>().startWidth = 0.5f;
        auto& sparks = line_->addComponent<ParticleSystem>();
        sparks.emissionRate = 60;
        sparks.startSize = 0.2f;
        sparks.startLifetime = 1;
        for (int i = 0; i < kMovers; ++i) {
            GameObject& mover = world.createObject("Mover");
            auto& renderer = mover.addComponent<MeshRenderer>();
            renderer.mesh.name = "sphere";
            // The movers share the edge material with road blocks, but advance() gives them a new
            // position each frame.
            renderer.setSharedMaterial(edge);
            movers_.push_back(&mover);
        }

        GameObject& canvas = world.createObject("Canvas");
        canvas.addComponent<Canvas>();
        GameObject& bar = world.createObject("Bar", &canvas);
        auto& barRect = bar.addComponent<RectTransform>();
        barRect.anchorMin = {0, 1};
        barRect.anchorMax = {0, 1};
        barRect.pivot = {0, 1};
        barRect.anchoredPosition = {40, -40};
        barRect.sizeDelta = {600, 30};
        bar_ = &bar.addComponent<Image>();
        bar_->type = ImageDrawType::Filled;
        bar_->fillMethod = ImageFillMethod::Horizontal;
        GameObject& label = world.createObject("Percent", &canvas);
        auto& labelRect = label.addComponent<RectTransform>();
        labelRect.anchorMin = {0, 1};
        labelRect.anchorMax = {0, 1};
        labelRect.anchoredPosition = {800, -55};
        labelRect.sizeDelta = {200, 60};
        percent_ = &label.addComponent<Text>();
        percent_->fontSize = 40;
    }

    present::RenderBridge& bridge() { return world.system<present::RenderBridge>(); }

    // One frame of play: the line runs on along the road, the camera and movers follow.
    void advance() {
        // A quarter of a block each frame: at 120 steps a second, 30 blocks a second.
        progress_ += 0.25f;
        // Half the progress on each axis follows the road's diagonal rather than its corners:
        // progress 24 gives (12, 12), where block 24 lies.
        const Vec3 line{progress_ * 0.5f, 0.5f, progress_ * 0.5f};
        line_->transform().setPosition(line);
        camera_->transform().setPosition({line.x - 8, line.y + 12, line.z - 8});
        for (int i = 0; i < kMovers; ++i) {
            const float offset = static_cast<float>(i) * 1.5f;
            // The offsets run from 0 to 58.5, which spreads the movers in a row across the
            // direction of travel, from 20 on one side to 38.5 on the other. Each bobs between
            // heights 1 and 3, with the offset shifting its phase.
            movers_[static_cast<std::size_t>(i)]->transform().setPosition(
                {line.x + offset - 20, 2 + std::sin(progress_ + offset), line.z + 20 - offset});
        }
        // The bar starts again after 1000 blocks, or 4000 frames; progress 250 fills a quarter.
        // The percentage below changes every 40 frames, so the text is mostly the same from one
        // frame to the next.
        bar_->setFillAmount(std::fmod(progress_, 1000.0f) / 1000.0f);
        percent_->text = std::to_string(static_cast<int>(progress_ / 10.0f)) + "%";
        // Last, so that the frame described during this step already has the new positions, fill
        // and text.
        world.step(kStep);
    }

    // Public because BM_StaticRegistration steps the world without moving anything.
    World world;

private:
    // These point to objects and components that the world owns. They hold as long as the world
    // lives and nothing destroys those objects; the level itself never does.
    GameObject* camera_ = nullptr;
    GameObject* line_ = nullptr;
    std::vector<GameObject*> movers_;
    Image* bar_ = nullptr;
    Text* percent_ = nullptr;
    float progress_ = 0;
};

// DESCRIBESECONDS is the sum over the timed loop, and the counter is its mean: 0.5 s over 1000
// iterations gives 500 us.
void reportDescribe(benchmark::State& state, double describeSeconds) {
    state.counters["describe_us"] =
        benchmark::Counter(describeSeconds * 1e6 / static_cast<double>(state.iterations()));
}

void BM_RoadLevelOffscreen(benchmark::State& state) {
    gfx::Renderer& renderer = glRenderer();
    // The quality level is shared by the whole process, so it is put back to 0 at the end for the
    // benchmarks that follow.
    QualitySettings::setLevel(static_cast<int>(state.range(0)));
    RoadLevel level;
    level.bridge().attach(renderer, {kWidth, kHeight});
    // The first step takes the 20,000 blocks into the static set. Doing it here keeps that one-off
    // cost out of the frame times; BM_StaticRegistration measures it.
    level.advance();
    double describeSeconds = 0;
    for (auto _ : state) {
        level.advance();
        // Holds the latest step only, so it is added up after each one.
        describeSeconds += level.bridge().lastDescribeSeconds();
        auto image = renderer.renderToImage(level.bridge().frame(), static_cast<int>(kWidth), static_cast<int>(kHeight));
        benchmark::DoNotOptimize(image);
    }
    // Draw calls and triangles are those of the last frame drawn, not a mean.
    const gfx::FrameStats stats = renderer.lastFrameStats();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["triangles"] = stats.triangles;
    state.counters["static_objects"] = static_cast<double>(level.bridge().staticObjectCount());
    reportDescribe(state, describeSeconds);
    // Detached while both sides exist: the level goes at the end of this function, but the
    // renderer lives on for the next run.
    level.bridge().detach();
    QualitySettings::setLevel(0);
}
// Real time, because waiting for the graphics card would not show up as CPU time; it is also what
// the frame rate is divided by.
BENCHMARK(BM_RoadLevelOffscreen)->Arg(0)->Arg(2)->Arg(4)->ArgName("quality")->Unit(benchmark::kMillisecond)
    ->UseRealTime()->MinTime(3.0);

// A headless frame: the World's step with the bridge describing for the null renderer
// (argument 1) or with no bridge at all (0).
void BM_RoadLevelHeadlessStep(benchmark::State& state) {
    // Declared before the level, so it is destroyed after it and outlives the bridge that may
    // refer to it.
    auto null = gfx::createNullRenderer();
    RoadLevel level;
    if (state.range(0) != 0) {
        level.bridge().attach(*null, {kWidth, kHeight});
    }
    // As in the drawn benchmark, the first step's registration is left out of the timing.
    level.advance();
    double describeSeconds = 0;
    for (auto _ : state) {
        level.advance();
        describeSeconds += level.bridge().lastDescribeSeconds();
    }
    reportDescribe(state, describeSeconds);
    level.bridge().detach();
}
BENCHMARK(BM_RoadLevelHeadlessStep)->Arg(0)->Arg(1)->ArgName("bridge")->Unit(benchmark::kMicrosecond);

// The first frame of a scene: 20,000 renderers taken into the static set and merged by the
// renderer (argument 1: GL, 0: null).
void BM_StaticRegistration(benchmark::State& state) {
    auto null = gfx::createNullRenderer();
    // Only the chosen side is evaluated, so the null run opens no display.
    gfx::Renderer& renderer = state.range(0) != 0 ? glRenderer() : *null;
    RoadLevel level;
    level.bridge().attach(renderer, {kWidth, kHeight});
    for (auto _ : state) {
        // Makes the bridge drop its static set while the objects stay, so the step that follows
        // registers all of them again. The world is stepped directly, which leaves the line,
        // camera and movers where they are.
        level.bridge().sceneUnloading();
        level.world.step(kStep);
    }
    level.bridge().detach();
}
BENCHMARK(BM_StaticRegistration)->Arg(0)->Arg(1)->ArgName("gl")->Unit(benchmark::kMillisecond)->UseRealTime();

// The demo level under autoplay from its start, two game steps (120 Hz) per drawn frame.
void BM_DemoLevelOffscreen(benchmark::State& state) {
    gfx::Renderer& renderer = glRenderer();
    // Has to follow glRenderer(), whose first call sets the roots to the one asset folder and
    // would undo this.
    AssetPaths::setRoots({CORVALIS_ASSET_DIR, CORVALIS_GENERATED_ASSET_DIR});
    // The level applies the player's quality preference when it starts.
    Preferences::store().setInt("DisplayQualityLevel", static_cast<int>(state.range(0)));
    World world;
    world.setFixedStep(kStep);
    auto& bridge = world.system<present::RenderBridge>();
    bridge.attach(renderer, {kWidth, kHeight});
    auto& scenes = world.system<SceneManager>();
    // Set before the load, so that it is in place when the scene's objects are made.
    scenes.beforeCreation = [&world](const std::vector<GameObject*>&) { Tessaro::main::GuideTap::MakeAllAutomatic(world); };
    // An empty result means the scene loaded. Otherwise the bridge lets go of the shared renderer
    // before the early return.
    if (!scenes.loadSceneNow("Demo").empty()) {
        bridge.detach();
        state.SkipWithError("the demo level does not load");
        return;
    }
    // Presses the pointer only while the line accepts a start and has not begun, so the run gets
    // its starting tap and no more. The line is looked up in each step, so no pointer to it is
    // kept from one step to the next.
    auto stepWithStartTap = [&world] {
        InputFrame input;
        const auto* line = world.findComponent<Tessaro::main::MainLine>();
        input.pointerPressed = line && line->EnabledStart && !line->start;
        world.step(kStep, input);
    };
    double describeSeconds = 0;
    for (auto _ : state) {
        stepWithStartTap();
        stepWithStartTap();
        // Reads the second step's description only, so describe_us is the cost of one step and not
        // of the two in each drawn frame.
        describeSeconds += bridge.lastDescribeSeconds();
        auto image = renderer.renderToImage(bridge.frame(), static_cast<int>(kWidth), static_cast<int>(kHeight));
        benchmark::DoNotOptimize(image);
    }
    const gfx::FrameStats stats = renderer.lastFrameStats();
    // Counts drawn frames, each of which is two steps: 60 a second would be the game at its real
    // speed.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["triangles"] = stats.triangles;
    state.counters["static_objects"] = static_cast<double>(bridge.staticObjectCount());
    state.counters["meshes"] = static_cast<double>(bridge.frame().meshes.size());
    reportDescribe(state, describeSeconds);
    // The bridge is detached while the world still exists. The preference and the quality level
    // outlast this function, so both are cleared to keep them from reaching the next benchmark.
    bridge.detach();
    Preferences::store().deleteKey("DisplayQualityLevel");
    QualitySettings::setLevel(0);
}
BENCHMARK(BM_DemoLevelOffscreen)->Arg(0)->Arg(2)->ArgName("quality")->Unit(benchmark::kMillisecond)->UseRealTime()
    ->MinTime(5.0);

} // namespace
