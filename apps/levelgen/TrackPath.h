#pragma once

#include <vector>

#include "Track.h"

namespace levelgen {

// Level geometry is worked out in doubles and rounded only when written, so a corner lies
// where the line is at its beat however long the track.
struct Point {
    double x = 0, y = 0, z = 0;

    Point operator+(Point o) const { return {x + o.x, y + o.y, z + o.z}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y, z - o.z}; }
    Point operator*(double s) const { return {x * s, y * s, z * s}; }
};

// The direction a heading (Euler degrees) runs along: the object's local +z.
Point headingDirection(platform::Vec3 heading);

// One straight run of the line, from the start or a corner to the next corner or the end.
struct Leg {
    Point start;
    Point end;
    Point direction;
    platform::Vec3 heading;
    double length = 0;
    bool tapped = false; // it begins at a corner where the player taps (not a trigger's turn)
};

// The path the line takes: it starts at the origin on the first heading and swaps headings
// at every turn, so corner k lies where the line is at turn k (distance = Speed x 5 x time).
// A SetLineTurn or EndTurn trigger turns it where it stands and gives it a new pair of
// headings. The last leg runs on to ROADENDBEAT.
class TrackPath {
public:
    TrackPath(const Track& track, double roadEndBeat);

    const std::vector<Leg>& legs() const { return legs_; }
    // The point DISTANCE along the path (clamped to its ends).
    Point pointAt(double distance) const;
    // The leg the line runs DISTANCE along the path (the later one at a corner).
    const Leg& legAt(double distance) const;
    double length() const { return length_; }

    // Where the line is at BEAT.
    Point pointAtBeat(double beat) const { return pointAt(track_.distanceAt(beat)); }
    // The leg the line runs just before BEAT (the earlier one at a corner).
    const Leg& legBefore(double beat) const;

private:
    const Track& track_;
    std::vector<Leg> legs_;
    double length_ = 0;
};

// The path of a secondary line: from START on its first heading, swapping headings at its
// turns, to its end beat.
std::vector<Leg> secondaryLegs(const Track& track, const SecondaryLineSpec& line, Point start);

// Whether two headings are the same, as the line compares them.
bool sameHeading(platform::Vec3 a, platform::Vec3 b);

} // namespace levelgen
