// Tween update cost per running tween, and heap allocations per frame (expected 0 once warm).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/core/World.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenSystem.h"

namespace {

std::atomic<long> allocations{0};

} // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using platform::Ease;
using platform::TweenSystem;
using platform::tweenTo;

constexpr float kFrame = 1.0f / 60.0f;

// Call right after the timed loop: the counters themselves allocate.
void report(benchmark::State& state, long tweens, long allocationsBefore) {
    const long allocated = allocations.load() - allocationsBefore;
    const auto frames = static_cast<double>(state.iterations());
    // Shown in seconds with an SI prefix: "17n" is 17 ns per tween and frame.
    state.counters["per_tween"] = benchmark::Counter(
        static_cast<double>(tweens), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocated) / frames;
}

// The timed loop: one update a frame; WATCHED is memory the tweens write, kept observable.
void measureUpdates(benchmark::State& state, TweenSystem& tweens, std::size_t count, const void* watched) {
    const long before = allocations.load();
    for (auto _ : state) {
        tweens.update(kFrame);
        benchmark::DoNotOptimize(watched);
    }
    report(state, static_cast<long>(count), before);
}

// Long tweens that stay running: the plain per-frame cost.
void BM_RunningFloatTweens(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<float> values(count, 0.0f);
    TweenSystem tweens;
    for (std::size_t i = 0; i < count; ++i) {
        float* v = &values[i];
        tweens.play(tweenTo([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 1.0e6f).withEase(Ease::InOutSine));
    }
    tweens.update(kFrame);
    measureUpdates(state, tweens, count, values.data());
}
BENCHMARK(BM_RunningFloatTweens)->Arg(1000)->Arg(10000);

void BM_RunningVectorTweens(benchmark::State& state) {
    using platform::Vec3;
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<Vec3> values(count, Vec3{});
    TweenSystem tweens;
    for (std::size_t i = 0; i < count; ++i) {
        Vec3* v = &values[i];
        tweens.play(tweenTo([v] { return *v; }, [v](Vec3 x) { *v = x; }, Vec3{1, 2, 3}, 1.0e6f)
                        .withEase(Ease::OutBack));
    }
    tweens.update(kFrame);
    measureUpdates(state, tweens, count, values.data());
}
BENCHMARK(BM_RunningVectorTweens)->Arg(1000)->Arg(10000);

// Short tweens that restart themselves from their completion call: the cost with churn
// (finishing, queueing and starting tweens every frame).
struct Restarter {
    TweenSystem* tweens;
    float* value;
    float duration;
    void start() const {
        const Restarter self = *this;
        tweens->play(tweenTo([v = value] { return *v; }, [v = value](float x) { *v = x; }, *value + 1.0f, duration)
                         .onComplete([self] { self.start(); }));
    }
};

void BM_ChurningFloatTweens(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<float> values(count, 0.0f);
    TweenSystem tweens;
    for (std::size_t i = 0; i < count; ++i) {
        // 2 to 31 frames long, so some finish and restart on every frame.
        Restarter{&tweens, &values[i], kFrame * static_cast<float>(2 + i % 30)}.start();
    }
    for (int warm = 0; warm < 64; ++warm) {
        tweens.update(kFrame);
    }
    measureUpdates(state, tweens, count, values.data());
}
BENCHMARK(BM_ChurningFloatTweens)->Arg(1000)->Arg(10000);

// Sequences of a tween and a pause, looping by appending to themselves.
void BM_RunningSequences(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<float> values(count, 0.0f);
    TweenSystem tweens;
    for (std::size_t i = 0; i < count; ++i) {
        float* v = &values[i];
        auto sequence = tweens.sequence();
        tweens.append(sequence, tweenTo([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 1.0e6f));
        tweens.appendInterval(sequence, 1.0f);
    }
    tweens.update(kFrame);
    measureUpdates(state, tweens, count, values.data());
}
BENCHMARK(BM_RunningSequences)->Arg(1000)->Arg(10000);

// Ready-made local position tweens of scene objects: each frame resolves the weak handle
// and moves the transform (its world pose is then recomputed on demand, not here).
void BM_RunningTransformTweens(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    platform::World world;
    TweenSystem tweens;
    for (std::size_t i = 0; i < count; ++i) {
        platform::GameObject& object = world.createObject("moving");
        tweens.play(platform::tweenLocalPosition(object.ref(), {1, 2, 3}, 1.0e6f).withEase(Ease::InOutSine));
    }
    tweens.update(kFrame);
    measureUpdates(state, tweens, count, nullptr);
}
BENCHMARK(BM_RunningTransformTweens)->Arg(1000)->Arg(10000);

} // namespace
