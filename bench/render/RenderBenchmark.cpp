// Frame rate and draw calls of a synthetic 20,000-block level drawn offscreen at 1280x720,
// and the CPU cost of describing one frame. Reports only; nothing here asserts a time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/window/Window.h"

namespace {

using namespace platform::gfx;
using platform::Quat;
using platform::Vec3;
using platform::Window;
using platform::WindowOptions;

// Uploads one long static road to a renderer, then draws it again and again with a camera and
// small scene that move along it, and separately times the building of that scene's description.
// The window, renderer and road live in one static object, made on first use and shared by both
// benchmarks. Each iteration passes a growing progress value to levelFrame(), which returns a
// complete RenderFrame; one benchmark renders it, the other drops it. The road's blocks are not in
// the frame, which only supplies materials for their keys.
constexpr int kBlocks = 20000;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A road that turns between +z and +x every 12 blocks, like a level's track.
std::vector<StaticInstance> roadBlocks(MeshId cube) {
    std::vector<StaticInstance> blocks;
    blocks.reserve(kBlocks);
    Vec3 at{};
    for (int i = 0; i < kBlocks; ++i) {
        // Blocks 0 to 11 step along z and 12 to 23 along x, so block 12 sits at x 0, z 12 and
        // block 24 at x 12, z 12.
        const bool alongX = (i / 12) % 2 == 1;
        // Blocks 0, 3, 6 and so on get key 2, the others key 1. Both keys must have an entry in
        // the staticMaterials that levelFrame() fills in.
        blocks.push_back({cube, Mat4::trs({at.x, -0.5f, at.z}, {}, {1.0f, 1.0f, 1.0f}), static_cast<MaterialKey>(i % 3 == 0 ? 2 : 1), true});
        (alongX ? at.x : at.z) += 1.0f;
    }
    return blocks;
}

struct Stage {
    // Declared before the renderer so that it is destroyed after it: the renderer is created from
    // this window.
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    MeshId cube = kNoMesh;
    MeshId sphere = kNoMesh;
};

Stage& stage() {
    // The lambda runs once, on the first call. Later benchmark runs reuse the same renderer, so
    // state set on it carries over between them.
    static Stage s = [] {
        Stage made;
        WindowOptions options;
        options.offscreen = true;
        options.hidden = true;
        // The window's size does not set the size of the pictures; renderToImage() is given kWidth
        // and kHeight.
        options.width = 64;
        options.height = 64;
        std::string error;
        made.window = Window::open(options, &error);
        if (!made.window || !(made.renderer = createGlRenderer(*made.window, {CORVALIS_ASSET_DIR}, &error))) {
            std::fprintf(stderr, "no offscreen renderer: %s\n", error.c_str());
            std::exit(1);
        }
        made.cube = made.renderer->loadMesh("cube");
        made.sphere = made.renderer->loadMesh("sphere");
        made.renderer->addStaticGeometry(roadBlocks(made.cube));
        return made;
    }();
    return s;
}

// What the engine hands the renderer each frame in a level: the camera behind the line,
// fog to the far clip, a sun with shadows, the line and a few dozen moving objects, the
// trail, one particle system and a small UI.
RenderFrame levelFrame(const Stage& s, float progress, ParticleSystem& particles, bool withObjects = true) {
    RenderFrame frame;
    // The road gains on average half a unit in x and in z per block, so progress roughly counts
    // blocks: 100 puts the line at x 50, z 50, while block 100 is at x 48, z 52.
    const Vec3 line{progress * 0.5f, 0.5f, progress * 0.5f};
    frame.camera.position = {line.x - 8.0f, line.y + 12.0f, line.z - 8.0f};
    frame.camera.rotation = Quat::euler(40.0f, 45.0f, 0.0f);
    frame.camera.farClip = 70.0f;
    frame.camera.clearMode = ClearMode::SolidColor;
    frame.camera.postProcessing.enabled = true;
    frame.fog = {true, FogMode::Linear, {0.8f, 0.85f, 0.9f, 1.0f}, 20.0f, 70.0f, 0.0f};
    Light sun;
    sun.rotation = Quat::euler(50.0f, 30.0f, 0.0f);
    sun.shadows = ShadowKind::Soft;
    sun.shadowStrength = 0.6f;
    frame.lights.push_back(sun);
    Material road;
    road.color = {0.9f, 0.9f, 0.85f, 1.0f};
    Material edge;
    edge.color = {0.4f, 0.6f, 0.9f, 1.0f};
    frame.staticMaterials = {{1, road}, {2, edge}};
    Material lineMaterial;
    lineMaterial.emission = true;
    lineMaterial.emissionColor = {0.3f, 0.3f, 0.3f, 1.0f};
    frame.meshes.push_back({s.cube, Mat4::trs(line, {}, {1.0f, 1.0f, 1.0f}), lineMaterial, true});
    for (int i = 0; i < (withObjects ? 40 : 0); ++i) {
        const float offset = static_cast<float>(i) * 1.5f;
        // The spheres form a diagonal row across the direction of travel: the first is 20 units
        // back in x and 20 ahead in z, and each next one shifts both by 1.5. The row moves with
        // the line.
        frame.meshes.push_back({s.sphere, Mat4::trs({line.x + offset - 20.0f, 2.0f, line.z + 20.0f - offset}, {}, {0.6f, 0.6f, 0.6f}), edge, true});
    }
    Trail trail;
    for (int i = 0; i < 30; ++i) {
        trail.points.push_back({line.x - static_cast<float>(i) * 0.3f, 0.05f, line.z});
    }
    frame.trails.push_back(trail);
    // Building a frame also advances the particles by one 60 Hz step, so this work is part of both
    // timings. The frame keeps only a pointer, so the system must outlive it.
    particles.update(1.0f / 60.0f, Mat4::trs(line, {}, {1.0f, 1.0f, 1.0f}));
    frame.particles.push_back(&particles);
    UiCanvas canvas;
    UiImage bar;
    bar.rect = {40.0f, 1000.0f, 600.0f, 30.0f};
    bar.type = ImageType::Filled;
    // Bar and text use the same scale: progress 2500 gives a fill of 0.25 and the text "25%".
    bar.fillAmount = progress / 10000.0f;
    canvas.elements.push_back(bar);
    UiText percent;
    percent.text = std::to_string(static_cast<int>(progress / 100.0f)) + "%";
    percent.rect = {700.0f, 990.0f, 200.0f, 60.0f};
    canvas.elements.push_back(percent);
    frame.ui.canvases.push_back(canvas);
    return frame;
}

ParticleSystem levelParticles() {
    ParticleEmitterSettings settings;
    // With the 1/60 s step in levelFrame() this rate comes to about one new particle per frame.
    settings.emissionRate = 60.0f;
    settings.startSize = 0.2f;
    ParticleSystem particles(settings);
    particles.play();
    return particles;
}

void BM_RoadLevelFrame(benchmark::State& state) {
    Stage& s = stage();
    // Set on every run because the renderer is shared and would otherwise keep the level of the
    // previous run.
    s.renderer->setQualityLevel(static_cast<int>(state.range(0)));
    ParticleSystem particles = levelParticles();
    float progress = 100.0f;
    FrameStats stats;
    for (auto _ : state) {
        const std::optional<Image> image =
            s.renderer->renderToImage(levelFrame(s, progress, particles, state.range(1) != 0), kWidth, kHeight);
        benchmark::DoNotOptimize(image);
        // Overwritten each time, so the counters below describe the last frame drawn and are not
        // averages.
        stats = s.renderer->lastFrameStats();
        progress += 20.0f;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["culled"] = stats.culledObjects;
    state.counters["triangles"] = stats.triangles;
}
// Second argument: 40 moving objects on top of the road (1) or the road alone (0).
BENCHMARK(BM_RoadLevelFrame)->ArgsProduct({{0, 2, 4}, {0, 1}})->ArgNames({"quality", "objects"})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_BuildFrameDescription(benchmark::State& state) {
    // Needed for the mesh ids, so this benchmark also requires a working renderer although it
    // draws nothing.
    Stage& s = stage();
    ParticleSystem particles = levelParticles();
    float progress = 100.0f;
    for (auto _ : state) {
        RenderFrame frame = levelFrame(s, progress, particles);
        benchmark::DoNotOptimize(frame);
        progress += 20.0f;
    }
}
BENCHMARK(BM_BuildFrameDescription)->Unit(benchmark::kMicrosecond);

} // namespace
