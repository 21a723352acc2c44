#include "SongAnalysis.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace levelgen {
namespace {

constexpr unsigned kTempoWindow = 1024;
constexpr unsigned kTempoHop = 256;
constexpr unsigned kOnsetWindow = 1024;
constexpr unsigned kOnsetHop = 128;
// A beat moves onto an onset no farther than this; the tracker's own error is about a hop.
constexpr double kSnapSeconds = 0.035;
constexpr std::size_t kFewestBeats = 16;
// The fastest beat a level turns on, and how strong the notes between a tracker's beats must
// sound, against its own, to count as beats.
constexpr double kFastestBpm = 200;
constexpr double kBetweenStrength = 0.25;

struct Onset {
    double seconds = 0;
    double strength = 0;
};

struct FvecDeleter {
    void operator()(fvec_t* v) const { del_fvec(v); }
};
struct TempoDeleter {
    void operator()(aubio_tempo_t* t) const { del_aubio_tempo(t); }
};
struct OnsetDeleter {
    void operator()(aubio_onset_t* o) const { del_aubio_onset(o); }
};
using Fvec = std::unique_ptr<fvec_t, FvecDeleter>;

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Runs the tempo tracker and the onset detector side by side over the song, hop by hop.
void track(std::span<const float> mono, int rate, std::vector<double>& beats, std::vector<Onset>& onsets,
           const AnalysisProgress& progress) {
    const auto sampleRate = static_cast<uint_t>(rate);
    std::unique_ptr<aubio_tempo_t, TempoDeleter> tempo(new_aubio_tempo("default", kTempoWindow, kTempoHop, sampleRate));
    std::unique_ptr<aubio_onset_t, OnsetDeleter> onset(new_aubio_onset("specflux", kOnsetWindow, kOnsetHop, sampleRate));
    aubio_onset_set_minioi_ms(onset.get(), 50);
    Fvec onsetInput(new_fvec(kOnsetHop));
    Fvec onsetOutput(new_fvec(1));
    Fvec tempoInput(new_fvec(kTempoHop));
    Fvec tempoOutput(new_fvec(2));
    const std::size_t hops = mono.size() / kOnsetHop;
    const std::size_t report = std::max<std::size_t>(hops / 50, 1);
    for (std::size_t hop = 0; hop < hops; ++hop) {
        const float* samples = mono.data() + hop * kOnsetHop;
        std::copy(samples, samples + kOnsetHop, onsetInput->data);
        aubio_onset_do(onset.get(), onsetInput.get(), onsetOutput.get());
        if (onsetOutput->data[0] != 0) {
            onsets.push_back({aubio_onset_get_last_s(onset.get()), aubio_onset_get_descriptor(onset.get())});
        }
        // The tracker's hop is twice the onsets': feed it every second onset hop, both halves.
        if (hop % 2 == 1) {
            std::copy(samples - kOnsetHop, samples + kOnsetHop, tempoInput->data);
            aubio_tempo_do(tempo.get(), tempoInput.get(), tempoOutput.get());
            if (tempoOutput->data[0] != 0) {
                beats.push_back(aubio_tempo_get_last_s(tempo.get()));
            }
        }
        if (progress && hop % report == 0) {
            progress(static_cast<double>(hop) / static_cast<double>(hops));
        }
    }
}

// Each beat on the strongest onset within the snap distance, with that onset's strength.
std::vector<SongBeat> snapToOnsets(const std::vector<double>& beats, const std::vector<Onset>& onsets) {
    std::vector<SongBeat> snapped;
    auto from = onsets.begin();
    for (const double beat : beats) {
        while (from != onsets.end() && from->seconds < beat - kSnapSeconds) {
            ++from;
        }
        SongBeat best{beat, 0};
        for (auto it = from; it != onsets.end() && it->seconds <= beat + kSnapSeconds; ++it) {
            if (it->strength > best.strength) {
                best = {it->seconds, it->strength};
            }
        }
        if (snapped.empty() || best.seconds > snapped.back().seconds) {
            snapped.push_back(best);
        }
    }
    return snapped;
}

double bpmOf(const std::vector<SongBeat>& beats) {
    std::vector<double> intervals;
    for (std::size_t i = 1; i < beats.size(); ++i) {
        intervals.push_back(beats[i].seconds - beats[i - 1].seconds);
    }
    const double interval = median(intervals);
    return interval > 0 ? 60.0 / interval : 0;
}

double medianStrength(const std::vector<SongBeat>& beats) {
    std::vector<double> strengths;
    for (const auto& beat : beats) {
        strengths.push_back(beat.strength);
    }
    return median(strengths);
}

// Trackers lock onto every other beat of fast music. The beats between the tracker's own then
// sound about as strong as its own, where in slow music only lighter notes stand there: take
// them too, if the tempo stays one a line can follow.
std::vector<SongBeat> withTheBeatsBetween(std::vector<SongBeat> beats, const std::vector<Onset>& onsets) {
    const double bpm = bpmOf(beats);
    if (bpm >= 100 || bpm * 2 > kFastestBpm) {
        return beats;
    }
    // Only between two beats a whole interval apart: a gap the tracker stumbled over has no middle.
    const double interval = 60.0 / bpm;
    std::vector<double> between;
    for (std::size_t i = 1; i < beats.size(); ++i) {
        if (std::abs(beats[i].seconds - beats[i - 1].seconds - interval) < interval / 4) {
            between.push_back((beats[i - 1].seconds + beats[i].seconds) / 2);
        }
    }
    const auto betweenBeats = snapToOnsets(between, onsets);
    if (betweenBeats.empty() || medianStrength(betweenBeats) < kBetweenStrength * medianStrength(beats)) {
        return beats;
    }
    // A middle where nothing sounds is no beat.
    for (const auto& beat : betweenBeats) {
        if (beat.strength > 0) {
            beats.push_back(beat);
        }
    }
    std::sort(beats.begin(), beats.end(), [](const SongBeat& a, const SongBeat& b) { return a.seconds < b.seconds; });
    return beats;
}

// Beyond what a line can follow, keep every other beat: the stronger half.
std::vector<SongBeat> withinTheFastestTempo(std::vector<SongBeat> beats) {
    if (bpmOf(beats) <= kFastestBpm) {
        return beats;
    }
    double sums[2] = {0, 0};
    for (std::size_t i = 0; i < beats.size(); ++i) {
        sums[i % 2] += beats[i].strength;
    }
    std::vector<SongBeat> kept;
    for (std::size_t i = sums[0] >= sums[1] ? 0 : 1; i < beats.size(); i += 2) {
        kept.push_back(beats[i]);
    }
    return kept;
}

// Where the tracker wavered onto the off-beats for a while (as the tempo changed, say), two
// beats stand closer than most of an interval: of such a pair the stronger is the beat.
std::vector<SongBeat> oneBeatPerInterval(const std::vector<SongBeat>& beats) {
    const double closest = 0.75 * 60.0 / bpmOf(beats);
    std::vector<SongBeat> kept;
    for (const auto& beat : beats) {
        if (kept.empty() || beat.seconds - kept.back().seconds >= closest) {
            kept.push_back(beat);
        } else if (beat.strength > kept.back().strength) {
            kept.back() = beat;
        }
    }
    return kept;
}

// How much of the song the beats leave out of step: the share of intervals more than a
// quarter away from the median one.
double unsteadiness(const std::vector<SongBeat>& beats, double bpm) {
    const double expected = 60.0 / bpm;
    std::size_t offStep = 0;
    for (std::size_t i = 1; i < beats.size(); ++i) {
        if (std::abs(beats[i].seconds - beats[i - 1].seconds - expected) > expected / 4) {
            ++offStep;
        }
    }
    return static_cast<double>(offStep) / static_cast<double>(beats.size() - 1);
}

} // namespace

std::optional<SongAnalysis> analyseSong(std::span<const float> mono, int rate, std::string& error,
                                        const AnalysisProgress& progress) {
    std::vector<double> trackerBeats;
    std::vector<Onset> onsets;
    track(mono, rate, trackerBeats, onsets, progress);
    SongAnalysis analysis;
    analysis.lengthSeconds = static_cast<double>(mono.size()) / rate;
    analysis.beats = snapToOnsets(trackerBeats, onsets);
    if (analysis.beats.size() < kFewestBeats) {
        error = "no steady beat was found (" + std::to_string(analysis.beats.size()) + " beats heard)";
        return std::nullopt;
    }
    analysis.beats =
        oneBeatPerInterval(withinTheFastestTempo(withTheBeatsBetween(std::move(analysis.beats), onsets)));
    analysis.bpm = bpmOf(analysis.beats);
    if (analysis.bpm < 40 || analysis.bpm > 300 || unsteadiness(analysis.beats, analysis.bpm) > 0.5) {
        error = "no steady beat was found (the beats heard keep no tempo)";
        return std::nullopt;
    }
    if (progress) {
        progress(1);
    }
    return analysis;
}

} // namespace levelgen
