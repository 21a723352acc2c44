/*
 * Compares a track's description with the facts gathered about its music and returns one message
 * per disagreement, so an empty list means the two fit. The ending's beat is turned into seconds
 * by the track before it is held against the music's length.
 */
#include "TrackMusic.h"

#include <cmath>
#include <cstdio>

namespace levelgen {
namespace {

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

std::vector<std::string> checkMusic(const Track& track, const MusicFacts& music) {
    std::vector<std::string> errors;
    // The corners lie on the track's beats: at another tempo they drift off the music's.
    if (music.bpm && std::abs(*music.bpm - track.bpm) > 1e-9 * *music.bpm) {
        errors.push_back("music.bpm: " + number(track.bpm) + " differs from the tempo of " + music.source +
                         ", " + number(*music.bpm));
    }
    // An ending at the very moment the music stops still passes.
    if (track.ending && track.secondsAt(track.ending->beat) > music.lengthSeconds) {
        errors.push_back("ending.beat: " + number(track.ending->beat) + " comes at " +
                         number(track.secondsAt(track.ending->beat)) + " s, after the music ends at " +
                         number(music.lengthSeconds) + " s (" + music.source + ")");
    }
    return errors;
}

} // namespace levelgen
