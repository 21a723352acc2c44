#include "SongTrack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "Track.h"
#include "TrackLayout.h"

namespace levelgen {
namespace {

using Json = nlohmann::json;
using Pattern = std::vector<int>; // the beats of a bar of four that get a turn

const std::vector<Pattern>& patternsOf(Density density) {
    static const std::vector<Pattern> easy{{0}, {0}, {0, 2}};
    static const std::vector<Pattern> normal{{0, 2}, {0, 1, 2}, {0, 2, 3}, {0, 2}};
    static const std::vector<Pattern> hard{{0, 1, 2, 3}};
    switch (density) {
    case Density::Easy:
        return easy;
    case Density::Normal:
        return normal;
    case Density::Hard:
        break;
    }
    return hard;
}

// Where the bars start: the phase of four whose beats sound strongest.
std::size_t strongestPhase(const std::vector<SongBeat>& beats) {
    std::array<double, 4> sums{};
    for (std::size_t i = 0; i < beats.size(); ++i) {
        sums[i % 4] += beats[i].strength;
    }
    return static_cast<std::size_t>(std::max_element(sums.begin(), sums.end()) - sums.begin());
}

double medianStrength(const std::vector<SongBeat>& beats) {
    std::vector<double> strengths;
    for (const auto& beat : beats) {
        strengths.push_back(beat.strength);
    }
    const auto middle = strengths.begin() + static_cast<long>(strengths.size() / 2);
    std::nth_element(strengths.begin(), middle, strengths.end());
    return *middle;
}

// The player needs a moment after the start tap before the first corner.
constexpr double kFirstTurnSeconds = 2.0;
// The ending stands this far after the last turn, and the song must last a little past it.
constexpr double kEndingBeats = 4;
constexpr double kRunOutSeconds = 1.5;

std::vector<double> turnSeconds(const SongAnalysis& song, const SongTrackOptions& options) {
    const auto& patterns = patternsOf(options.density);
    const std::size_t phase = strongestPhase(song.beats);
    const double quiet = medianStrength(song.beats) / 4;
    const double gap = shortestTurnGap(options.speed);
    std::mt19937 random(options.seed);
    std::vector<double> turns;
    const Pattern* bar = &patterns.front();
    for (std::size_t i = phase; i < song.beats.size(); ++i) {
        const int inBar = static_cast<int>((i - phase) % 4);
        if (inBar == 0) {
            bar = &patterns[random() % patterns.size()];
        }
        const SongBeat& beat = song.beats[i];
        if (std::find(bar->begin(), bar->end(), inBar) == bar->end() || beat.strength < quiet ||
            beat.seconds < kFirstTurnSeconds || (!turns.empty() && beat.seconds - turns.back() < gap)) {
            continue;
        }
        turns.push_back(beat.seconds);
    }
    const double lastAllowed = song.lengthSeconds - kRunOutSeconds - kEndingBeats * 60.0 / song.bpm;
    while (!turns.empty() && turns.back() > lastAllowed) {
        turns.pop_back();
    }
    return turns;
}

double rounded(double value, double step) { return std::round(value / step) * step; }

} // namespace

double shortestTurnGap(float speed) {
    Track track;
    track.speed = speed;
    // The next corner's block must clear this one's, with the line's length between them.
    return (roadWidthOf(track) + 2 * kLineHalfWidth) / (speed * 5.0);
}

std::optional<Json> songTrack(const SongAnalysis& song, const SongTrackOptions& options, std::string& error) {
    const double bpm = rounded(song.bpm, 0.01);
    const auto seconds = turnSeconds(song, options);
    if (seconds.size() < 8) {
        error = "only " + std::to_string(seconds.size()) + " turns fit the beats heard; a level needs at least 8";
        return std::nullopt;
    }
    auto beatOf = [bpm](double s) { return rounded(s * bpm / 60.0, 1e-4); };
    Json turns = Json::array();
    for (const double s : seconds) {
        turns.push_back(beatOf(s));
    }
    // Checkpoints midway between two turns, a quarter, half and three quarters of the way.
    Json checkpoints = Json::array();
    for (const std::size_t quarter : {1, 2, 3}) {
        const std::size_t i = seconds.size() * quarter / 4;
        checkpoints.push_back(rounded((turns[i - 1].get<double>() + turns[i].get<double>()) / 2, 1e-4));
    }
    return Json{
        {"name", options.name},
        {"recordKey", options.name},
        {"displayNames", Json::array({options.name, options.name, options.name, options.name, options.name})},
        {"speed", options.speed},
        {"music", {{"clip", options.musicClip}, {"bpm", bpm}}},
        {"turns", turns},
        {"guides", "shown"},
        {"walls", {{"every", 1}}},
        {"decorations", {{"perSegment", 2}, {"seed", options.seed}}},
        {"ending", {{"beat", rounded(turns.back().get<double>() + kEndingBeats, 1e-4)}}},
        {"checkpoints", checkpoints},
    };
}

} // namespace levelgen
