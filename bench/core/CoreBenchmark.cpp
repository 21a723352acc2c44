/*
 * Measures two costs of the object world: stepping a frame and loading a scene. The frame
 * benchmark fills a world with ticking components among 100,000 that do not tick, then times
 * single steps. The load benchmark builds its JSON once and loads it into a new world in each
 * iteration. Both use the small component types defined here, which the scene JSON can name
 * because they are registered.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/World.h"
#include "platform/scene/SceneLoader.h"

namespace {

// The cheapest component that ticks: what the frame loop costs per ticking component.
class Ticker : public platform::Component {
public:
    int ticks = 0;
    void onUpdate() override { ++ticks; }
    static void describe(platform::Describer<Ticker>& d) { d.field("ticks", &Ticker::ticks); }
};

// One that never ticks: it must cost the frame loop nothing.
class Inert : public platform::Component {
public:
    float value = 0;
    static void describe(platform::Describer<Inert>& d) { d.field("value", &Inert::value); }
};

// The names are what a scene's "type" refers to: sceneOf writes "BenchInert", so the two must
// change together.
const platform::RegisterComponent<Ticker> tickerRegistration{"BenchTicker"};
const platform::RegisterComponent<Inert> inertRegistration{"BenchInert"};

void FrameTickDispatch(benchmark::State& state) {
    platform::World world;
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        world.createObject("ticker").addComponent<Ticker>();
    }
    for (int i = 0; i < 100'000; ++i) {
        world.createObject("inert").addComponent<Inert>();
    }
    // One step outside the timing, so that work done only on the first frame is not counted.
    world.step(1.0 / 120.0);
    for (auto _ : state) {
        world.step(1.0 / 120.0);
    }
    state.SetItemsProcessed(state.iterations() * count); // ticking components per second
}
BENCHMARK(FrameTickDispatch)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

nlohmann::json sceneOf(int objects) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < objects; ++i) {
        // The doubled braces after "components" make an array holding one object; the inner pairs
        // become that object's keys.
        list.push_back({{"id", i},
                        {"name", "Block " + std::to_string(i)},
                        {"position", {i * 1.5, -0.5, 0}},
                        {"components", {{{"type", "BenchInert"}, {"fields", {{"value", i}}}}}}});
    }
    return {{"objects", list}};
}

void SceneLoadPerThousandObjects(benchmark::State& state) {
    const auto scene = sceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Made inside the loop so each load starts from an empty world; its construction and
        // destruction are therefore part of the time.
        platform::World world;
        auto result = platform::SceneLoader::loadScene(world, scene, "bench.json");
        benchmark::DoNotOptimize(result.roots.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0)); // objects loaded per second
}
BENCHMARK(SceneLoadPerThousandObjects)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace
