#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace levelgen {

// A beat of a song: when it falls, and how strongly something sounds on it (the loudest
// onset near it, 0 when none).
struct SongBeat {
    double seconds = 0;
    double strength = 0;
};

struct SongAnalysis {
    double bpm = 0; // from the median beat interval
    std::vector<SongBeat> beats;
    double lengthSeconds = 0;
};

// Reports how far the analysis has come, from 0 to 1.
using AnalysisProgress = std::function<void(double done)>;

// Finds the tempo and the beat grid of MONO (samples at RATE): beats from a tempo tracker,
// each moved onto the onset it stands next to (the tracker works in hops; the onsets are
// sharper), at the beat level a line can follow (a tracker that locked onto every other beat
// of fast music gets the beats between). Nothing when no steady beat is found; ERROR then says why.
std::optional<SongAnalysis> analyseSong(std::span<const float> mono, int rate, std::string& error,
                                        const AnalysisProgress& progress = {});

} // namespace levelgen
