#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Registration.h"
#include "platform/scene/SceneLoader.h"

namespace {

class Block : public platform::Component {
public:
    float value = 0;
    static void describe(platform::Describer<Block>& d) { d.field("value", &Block::value); }
};

const platform::RegisterComponent<Block> blockRegistration{"BenchBlock"};

// A flat scene file of COUNT objects, each with an id, a name, a position and one
// component with a field: what `corvalis validate FILE` reads, builds and drops.
std::filesystem::path writeFlatScene(int count) {
    const auto file =
        std::filesystem::temp_directory_path() /
        ("corvalis-validate-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count) + ".json");
    std::ofstream out(file);
    out << "{\"objects\": [\n";
    for (int i = 0; i < count; ++i) {
        out << (i == 0 ? "" : ",\n") << "{\"id\": " << i << ", \"name\": \"Block " << i
            << "\", \"position\": [" << i * 1.5
            << ", -0.5, 0], \"components\": [{\"type\": \"BenchBlock\", \"fields\": {\"value\": " << i
            << "}}]}";
    }
    out << "\n]}\n";
    return file;
}

void ValidateFlatScene(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const auto file = writeFlatScene(count);
    state.counters["file MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    for (auto _ : state) {
        auto issues = platform::SceneLoader::validateFile(file);
        if (!issues.empty()) {
            state.SkipWithError(platform::describeIssues(issues).c_str());
        }
        benchmark::DoNotOptimize(issues.data());
    }
    // Per object: the inverse of items per second; flat across sizes when validation is linear.
    state.counters["per object"] =
        benchmark::Counter(static_cast<double>(state.iterations() * count),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * count);
    std::filesystem::remove(file);
}
BENCHMARK(ValidateFlatScene)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
