// One dynamic body running across a floor of N static boxes, moved by direct displacement as
// the line is, with one ground ray per frame. The step must cost the same for any N: once on
// the bare physics world, once through scene objects with components and the frame loop.
// Loading N static boxes in path order, as a level arrives, must cost about N log N. Spinning
// gems (static trigger spheres turned every frame) must cost the physics nothing.

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace {

using platform::BodyDesc;
using platform::BodyId;
using platform::BodyKind;
using platform::BodyPose;
using platform::PhysicsWorld;

constexpr float kStep = 1.0f / 120.0f;
constexpr float kStride = 0.05f; // 6 units per second at 120 Hz

struct Track {
    PhysicsWorld world;
    BodyId runner;
    int side = 0;
    int fullRows = 0; // the last row may be short: the runner keeps to the full ones
    float distance = 0.0f;

    explicit Track(int boxes)
        : side(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(boxes))))), fullRows(boxes / side) {
        for (int i = 0; i < boxes; ++i) {
            BodyDesc tile;
            tile.kind = BodyKind::Static;
            tile.pose.position = {static_cast<float>(i % side), -0.5f, static_cast<float>(i / side)};
            tile.key = static_cast<std::uint64_t>(i) + 1;
            world.addBody(tile);
        }
        BodyDesc body;
        body.kind = BodyKind::Dynamic;
        body.pose.position = {0, 0.5f, 0};
        body.locks.rotation = {true, true, true};
        runner = world.addBody(body);
        for (int i = 0; i < 600; ++i) { // let the broad phase settle its static set
            advance();
            world.step(kStep);
        }
    }

    // Rows run along x, one after another, so the runner always has floor under it.
    BodyPose where() const {
        const float row = std::floor(distance / static_cast<float>(side - 1));
        const float x = distance - row * static_cast<float>(side - 1);
        const float z = std::fmod(row, static_cast<float>(fullRows));
        return BodyPose{{x, world.pose(runner)->position[1], z}, {0, 0, 0, 1}};
    }

    void advance() {
        distance += kStride;
        world.setPose(runner, where());
    }
};

Track& trackOf(int boxes) {
    static std::map<int, std::unique_ptr<Track>> tracks;
    std::unique_ptr<Track>& track = tracks[boxes];
    if (!track) {
        track = std::make_unique<Track>(boxes);
    }
    return *track;
}

void PhysicsStep(benchmark::State& state) {
    Track& track = trackOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        track.advance();
        track.world.step(kStep);
        benchmark::DoNotOptimize(track.world.reports().size());
    }
    state.counters["static_boxes"] = static_cast<double>(state.range(0));
}

void GroundRay(benchmark::State& state) {
    Track& track = trackOf(static_cast<int>(state.range(0)));
    float offset = 0.0f;
    for (auto _ : state) {
        BodyPose pose = track.where();
        offset = std::fmod(offset + 0.37f, static_cast<float>(track.side - 1));
        pose.position[0] = offset;
        benchmark::DoNotOptimize(track.world.rayTest(pose.position, {0, -1, 0}, 0.6f));
    }
    state.counters["static_boxes"] = static_cast<double>(state.range(0));
}

// The same run as scene objects: a World stepped one frame per physics step.
struct SceneTrack {
    platform::World world;
    platform::GameObject* runner = nullptr;
    int side = 0;
    int fullRows = 0;
    float distance = 0.0f;

    explicit SceneTrack(int boxes)
        : side(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(boxes))))), fullRows(boxes / side) {
        for (int i = 0; i < boxes; ++i) {
            platform::GameObject& tile = world.createObject("tile");
            tile.transform().setPosition({static_cast<float>(i % side), -0.5f, static_cast<float>(i / side)});
            tile.addComponent<platform::BoxCollider>();
        }
        runner = &world.createObject("runner");
        runner->transform().setPosition({0, 0.5f, 0});
        runner->addComponent<platform::BoxCollider>();
        runner->addComponent<platform::Rigidbody>().setFreezeRotation({true, true, true});
        for (int i = 0; i < 600; ++i) {
            frame();
        }
    }

    platform::Vec3 where() const {
        const float row = std::floor(distance / static_cast<float>(side - 1));
        return {distance - row * static_cast<float>(side - 1), runner->transform().position().y,
                std::fmod(row, static_cast<float>(fullRows))};
    }

    void frame() {
        distance += kStride;
        runner->transform().setPosition(where());
        world.step(kStep);
    }
};

SceneTrack& sceneOf(int boxes) {
    static std::map<int, std::unique_ptr<SceneTrack>> tracks;
    std::unique_ptr<SceneTrack>& track = tracks[boxes];
    if (!track) {
        track = std::make_unique<SceneTrack>(boxes);
    }
    return *track;
}

void SceneFrame(benchmark::State& state) {
    SceneTrack& track = sceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        track.frame();
    }
    state.counters["static_boxes"] = static_cast<double>(state.range(0));
}

void SceneGroundRay(benchmark::State& state) {
    SceneTrack& track = sceneOf(static_cast<int>(state.range(0)));
    platform::PhysicsSystem& physics = track.world.system<platform::PhysicsSystem>();
    float offset = 0.0f;
    for (auto _ : state) {
        platform::Vec3 origin = track.where();
        offset = std::fmod(offset + 0.37f, static_cast<float>(track.side - 1));
        origin.x = offset;
        benchmark::DoNotOptimize(physics.rayTest(origin, platform::Vec3::down(), 0.6f));
    }
    state.counters["static_boxes"] = static_cast<double>(state.range(0));
}

// Turns its object about its up axis by 45 degrees a second, as a level's gems do.
class Spinner : public platform::Component {
public:
    void onUpdate() override {
        platform::Transform& pose = transform();
        pose.setLocalRotation(pose.localRotation() * platform::Quat::angleAxis(45 * deltaTime(), platform::Vec3::up()));
    }
};
const platform::RegisterComponent<Spinner> spinnerRegistration{"BenchSpinner"};

// The scene run on 1,000 floor boxes with N spinning gems in rows beside the floor, out of the
// runner's reach: what a gem costs a frame, its spin and its physics. The second argument 0
// leaves the colliders out: the spin alone.
void SpinningGems(benchmark::State& state) {
    const int gems = static_cast<int>(state.range(0));
    const bool colliders = state.range(1) != 0;
    static std::map<std::pair<int, bool>, std::unique_ptr<SceneTrack>> tracks;
    std::unique_ptr<SceneTrack>& track = tracks[{gems, colliders}];
    if (!track) {
        track = std::make_unique<SceneTrack>(1000);
        for (int i = 0; i < gems; ++i) {
            platform::GameObject& gem = track->world.createObject("gem");
            gem.transform().setPosition({static_cast<float>(i % 100), 0, -3.0f - static_cast<float>(i / 100)});
            if (colliders) {
                gem.addComponent<platform::SphereCollider>().setTrigger(true);
            }
            gem.addComponent<Spinner>();
        }
        for (int i = 0; i < 120; ++i) {
            track->frame();
        }
    }
    for (auto _ : state) {
        track->frame();
    }
}

// N unit boxes edge to edge in one line, added in path order with the runner on top, then the
// first step: the set-up of a long level.
void StaticLineLoad(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto world = std::make_unique<PhysicsWorld>();
        for (int i = 0; i < boxes; ++i) {
            BodyDesc tile;
            tile.kind = BodyKind::Static;
            tile.pose.position = {static_cast<float>(i), -0.5f, 0};
            tile.key = static_cast<std::uint64_t>(i) + 1;
            world->addBody(tile);
        }
        BodyDesc body;
        body.kind = BodyKind::Dynamic;
        body.pose.position = {0, 0.5f, 0};
        body.locks.rotation = {true, true, true};
        world->addBody(body);
        world->step(kStep);
        benchmark::DoNotOptimize(world->reports().size());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["static_boxes"] = static_cast<double>(boxes);
}

BENCHMARK(PhysicsStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(GroundRay)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneGroundRay)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpinningGems)
    ->ArgsProduct({{0, 1000, 10000}, {1, 0}})
    ->ArgNames({"gems", "colliders"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(StaticLineLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
