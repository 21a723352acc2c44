#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "SongAnalysis.h"

namespace levelgen {

// How many of the beats a level made from a song turns on.
enum class Density { Easy, Normal, Hard };

struct SongTrackOptions {
    std::string name;      // the scene's name and its record key
    std::string musicClip; // asset path of the song, e.g. "music/Mine.ogg"
    Density density = Density::Normal;
    unsigned seed = 1;
    float speed = 3;
};

// A track description that turns on the song's beats: bars of four from the strongest beat
// on, a pattern picked per bar by the density (easy about one turn a bar, normal two or
// three, hard every beat), no turn on a beat too quiet to hear, and never two turns closer
// than the line can take at its speed and road width. Checkpoints stand at a quarter, half
// and three quarters of the way. ERROR says why there is none (too few turns left).
std::optional<nlohmann::json> songTrack(const SongAnalysis& song, const SongTrackOptions& options, std::string& error);

// The shortest time between two turns the line can take: the next corner must clear the
// last one's road block and wall.
double shortestTurnGap(float speed);

} // namespace levelgen
