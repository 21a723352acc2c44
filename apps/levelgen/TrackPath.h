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
};

// The path the line takes: it starts at the origin on the first heading and swaps headings
// at every turn, so corner k lies where the line is at turn k (distance = Speed x 5 x time).
// The last leg runs on to ROADENDBEAT.
class TrackPath {
public:
    TrackPath(const Track& track, double roadEndBeat);

    const std::vector<Leg>& legs() const { return legs_; }
    // The point DISTANCE along the path (clamped to its ends).
    Point pointAt(double distance) const;
    // The leg the line runs DISTANCE along the path (the later one at a corner).
    const Leg& legAt(double distance) const;
    double length() const { return length_; }

private:
    std::vector<Leg> legs_;
    double length_ = 0;
};

} // namespace levelgen
