/*
 * Measures how long the analysis of a song takes and how close its results come to the truth. Both
 * benchmarks synthesise their song before the timed loop; the accuracy one also turns the analysis
 * into a track. It then compares the track's turns with the beats the synthesiser reports, and
 * gives the errors as counters.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "SongAnalysis.h"
#include "SongTrack.h"
#include "SyntheticSong.h"

namespace {

constexpr int kRate = 48000; // what the clip loader hands the analysis

// A 3-minute song, analysed as make-level --from-audio does.
void BM_AnalyseThreeMinuteSong(benchmark::State& state) {
    const auto song = test_support::synthesizeSong(128, 180, 0.1, 0.02, 1, kRate);
    for (auto _ : state) {
        std::string error;
        auto analysis = levelgen::analyseSong(song.mono, kRate, error);
        benchmark::DoNotOptimize(analysis);
    }
    state.SetLabel("180 s at 48 kHz");
}
BENCHMARK(BM_AnalyseThreeMinuteSong)->Unit(benchmark::kMillisecond)->Iterations(3);

// Returns the beat's time, not its distance. BEATS must not be empty, as the result of the search
// is dereferenced; of two equally near beats the earlier in the list wins.
double nearestBeat(const std::vector<double>& beats, double t) {
    return *std::min_element(beats.begin(), beats.end(),
                             [t](double a, double b) { return std::abs(a - t) < std::abs(b - t); });
}

// Args: BPM, swing in percent of an eighth, drift in percent over the song. The counters are
// the figures: the tempo's error, and the turns' distance to the true beats (hard density).
void BM_BeatAccuracy(benchmark::State& state) {
    const double bpm = static_cast<double>(state.range(0));
    // Percentages become fractions, since benchmark arguments are whole numbers: 20 turns into 0.2
    // and 4 into 0.04.
    const auto song = test_support::synthesizeSong(bpm, 90, static_cast<double>(state.range(1)) / 100,
                                                   static_cast<double>(state.range(2)) / 100, 7, kRate);
    std::vector<double> errors;
    double tempoError = 0;
    for (auto _ : state) {
        std::string error;
        const auto analysis = levelgen::analyseSong(song.mono, kRate, error);
        if (!analysis) {
            state.SkipWithError(error.c_str());
            return;
        }
        tempoError = std::abs(analysis->bpm - song.medianTempo());
        const auto track =
            levelgen::songTrack(*analysis, {"Bench", "music/Bench.ogg", levelgen::Density::Hard, 1}, error);
        if (!track) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double trackBpm = (*track)["music"]["bpm"].get<double>();
        errors.clear();
        for (const auto& beat : (*track)["turns"]) {
            // Turns are counted in beats of the track's own tempo, so that tempo, not the song's,
            // converts them to seconds: beat 16 at 120 BPM is 8 s.
            const double t = beat.get<double>() * 60.0 / trackBpm;
            errors.push_back(std::abs(t - nearestBeat(song.beats, t)) * 1000);
        }
    }
    std::sort(errors.begin(), errors.end());
    state.counters["tempo_err_bpm"] = tempoError;
    state.counters["turns"] = static_cast<double>(errors.size());
    // The upper middle for an even count: of 10 sorted errors, index 5. The sort above also puts
    // the largest last.
    state.counters["median_ms"] = errors[errors.size() / 2];
    state.counters["max_ms"] = errors.back();
}
// Six tempos, two swings and two drifts: 24 songs, each analysed once.
BENCHMARK(BM_BeatAccuracy)
    ->ArgsProduct({{80, 100, 120, 140, 160, 180}, {0, 20}, {0, 4}})
    ->ArgNames({"bpm", "swing%", "drift%"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
