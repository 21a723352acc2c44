#pragma once

#include <optional>
#include <vector>

#include "Track.h"
#include "TrackPath.h"

namespace levelgen {

// The top of the road: a unit line cube centred at y = 0 rests on it.
inline constexpr double kRoadTop = -0.5;
// The level's gravity (units per second squared, downwards).
inline constexpr double kGravity = 9.8;
// The line is a unit box: its centre carries the ground ray, its faces touch the walls.
inline constexpr double kLineHalfWidth = 0.5;
// A tap takes effect in the frame after it: the corners allow one more frame at 60 fps.
inline constexpr double kFrameSlackSeconds = 1.0 / 60.0;
// Room for the physics' contact margins.
inline constexpr double kContactSlack = 0.05;

// A box of the level: centre, edge lengths (x across, y up, z along ROTATION's forward) and
// rotation in Euler degrees.
struct Box {
    Point center;
    Point size;
    platform::Vec3 rotation;
};

// A collectible's place: on the path at the line's centre height, facing along the straight
// the line runs there.
struct PathMark {
    Point at;
    platform::Vec3 heading;
};

struct MooncakeMark {
    PathMark mark;
    int id = 0;
};

// The collectibles in the order the line meets them.
struct CollectibleLayout {
    double radius = 0; // of every collectible's volume: the line runs through it anywhere on the road
    std::vector<PathMark> checkpoints;
    std::vector<PathMark> crowns; // crown k lights crown icon k
    std::vector<PathMark> diamonds;
    std::vector<PathMark> tokens;
    std::vector<MooncakeMark> mooncakes;
};

struct EndingLayout {
    Point trigger;     // the ending's trigger, at the ending's beat
    Point gateTrigger; // opens the gate so that it is open when the line gets there
    platform::Vec3 heading;
};

// Everything of a level that stands along the path, worked out from the track alone.
struct TrackLayout {
    // Sized from the timing window at the track's speed: the road's width, and how far ahead
    // of a corner's centre the face of its wall stands.
    double roadWidth = 0;
    double wallGap = 0;
    std::vector<Box> roadBlocks;   // one per leg, corner to corner
    std::vector<Box> cornerBlocks; // a square at the start, at each corner and at the end
    std::vector<Box> walls;        // ahead of the corners the wall rule picks, and at the end
    std::vector<Box> decorations;
    std::vector<Box> secondaryRoads; // under the secondary lines that ask for one
    std::vector<Point> corners;    // where the line turns: the tap guides stand there
    std::optional<EndingLayout> ending;
    CollectibleLayout collectibles;
    // Below everything the line can run on, covering all of it and the run of a fall.
    Box catchFloor;
};

// How far from its centre line a line runs that tapped within the timing window: the early
// or late turn at its speed, one more frame, and a contact margin.
double cornerReach(const Track& track);
// The road's width: the track's least width, widened to twice the corner reach.
double roadWidthOf(const Track& track);

// The beat at which the road stops (see Track::endBeat).
double roadEndBeat(const Track& track);
// The last beat at which the line turns, by a tap or a trigger.
double lastCornerBeat(const Track& track);

TrackLayout layOutTrack(const Track& track);

} // namespace levelgen
