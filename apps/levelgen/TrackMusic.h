#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Track.h"

namespace levelgen {

// What make-level learnt of a track's music from the asset folders.
struct MusicFacts {
    std::string source;        // the file read: the clip's score, or the clip itself
    std::optional<double> bpm; // the score's tempo; a clip alone has none
    double lengthSeconds = 0;
};

// The track's problems with its music, one line each, naming the track's key: a tempo other
// than the score's, an ending after the music has ended.
std::vector<std::string> checkMusic(const Track& track, const MusicFacts& music);

} // namespace levelgen
