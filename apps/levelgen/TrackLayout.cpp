#include "TrackLayout.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "CollectiblePlaces.h"
#include "FootprintGrid.h"

namespace levelgen {
namespace {

// Road blocks are thin slabs only in the designer's mind: decorations and walls keep this
// much air to anything the line runs over.
constexpr double kDecorationClearance = 0.5;
constexpr double kWallClearance = 0.1;
constexpr int kPlacementAttempts = 8;
// From the road's bottom down to the catch floor's top: far below anything the line runs on,
// near enough that a fall ends within about a second.
constexpr double kCatchFloorDrop = 2;
constexpr double kCatchFloorThickness = 2;

Footprint footprintOf(const Box& box, int leg) {
    const Point forward = headingDirection(box.rotation);
    const double ax = std::abs(forward.x);
    const double az = std::abs(forward.z);
    // The box's half extents along world x and z, whatever way it faces.
    const double halfX = 0.5 * (ax * box.size.z + az * box.size.x);
    const double halfZ = 0.5 * (az * box.size.z + ax * box.size.x);
    return {box.center.x - halfX, box.center.z - halfZ, box.center.x + halfX, box.center.z + halfZ, leg};
}

Box slab(Point center, double across, double along, const Track& track, platform::Vec3 heading) {
    return {{center.x, kRoadTop - 0.5 * track.roadHeight, center.z}, {across, track.roadHeight, along}, heading};
}

// A late line must not touch the wall, with its front before the turn or its side after it:
// the wall's face stands half a line beyond the road's edge.
void fitCorners(const Track& track, TrackLayout& layout) {
    layout.roadWidth = roadWidthOf(track);
    layout.wallGap = 0.5 * layout.roadWidth + kLineHalfWidth + kContactSlack;
}

// A wall just past the square at POINT, facing along LEG: it stands from the road's bottom,
// so it is planted, not floating, beyond the road's end.
Box wallAhead(Point point, const Leg& leg, const Track& track, const TrackLayout& layout, const WallRule& rule) {
    const Point center = point + leg.direction * (layout.wallGap + 0.5 * rule.thickness);
    return {{center.x, kRoadTop + 0.5 * (rule.height - track.roadHeight), center.z},
            {layout.roadWidth, rule.height + track.roadHeight, rule.thickness},
            leg.heading};
}

// Uniform in [0, 1) from the generator's raw output: std::uniform_real_distribution is not
// the same on every standard library, and a track must give the same scene everywhere.
double unit(std::mt19937& random) { return static_cast<double>(random()) / 4294967296.0; }

double between(std::mt19937& random, double low, double high) { return low + (high - low) * unit(random); }

void layRoad(const Track& track, const TrackPath& path, TrackLayout& layout, FootprintGrid& grid) {
    const auto& legs = path.legs();
    for (std::size_t i = 0; i < legs.size(); ++i) {
        const Leg& leg = legs[i];
        const int index = static_cast<int>(i);
        const double width = layout.roadWidth;
        layout.roadBlocks.push_back(slab(leg.start + leg.direction * (0.5 * leg.length), width, leg.length, track,
                                         leg.heading));
        layout.cornerBlocks.push_back(slab(leg.start, width, width, track, leg.heading));
        grid.add(footprintOf(layout.roadBlocks.back(), index));
        grid.add(footprintOf(layout.cornerBlocks.back(), index));
        if (leg.tapped) {
            layout.corners.push_back(leg.start);
        }
    }
    layout.cornerBlocks.push_back(
        slab(legs.back().end, layout.roadWidth, layout.roadWidth, track, legs.back().heading));
    grid.add(footprintOf(layout.cornerBlocks.back(), static_cast<int>(legs.size()) - 1));
}

// Under each secondary line that asks for it, at its height: slabs as the player's road has,
// which the walls and decorations keep off as they keep off the player's.
void laySecondaryRoads(const Track& track, const TrackPath& path, TrackLayout& layout, FootprintGrid& grid) {
    for (const SecondaryLineSpec& line : track.secondaryLines) {
        if (!line.road) {
            continue;
        }
        const Point start = path.pointAtBeat(line.startBeat) + Point{line.offset.x, line.offset.y, line.offset.z};
        const std::vector<Leg> legs = secondaryLegs(track, line, start);
        const auto slabAt = [&](Point center, double along, platform::Vec3 heading) {
            Box box = slab(center, layout.roadWidth, along, track, heading);
            box.center.y += line.offset.y;
            layout.secondaryRoads.push_back(box);
            grid.add(footprintOf(box, -1));
        };
        for (const Leg& leg : legs) {
            slabAt(leg.start + leg.direction * (0.5 * leg.length), leg.length, leg.heading);
            slabAt(leg.start, layout.roadWidth, leg.heading);
        }
        slabAt(legs.back().end, layout.roadWidth, legs.back().heading);
    }
}

void layWalls(const Track& track, const TrackPath& path, TrackLayout& layout, FootprintGrid& grid) {
    if (!track.walls) {
        return;
    }
    const WallRule& rule = *track.walls;
    const auto& legs = path.legs();
    std::vector<Footprint> placed;
    std::size_t tapCorners = 0;
    // Only where the player taps: a trigger turns the line itself.
    for (std::size_t corner = 1; corner < legs.size(); ++corner) {
        if (!legs[corner].tapped || ++tapCorners % static_cast<std::size_t>(rule.every) != 0) {
            continue;
        }
        const Box wall = wallAhead(legs[corner].start, legs[corner - 1], track, layout, rule);
        const Footprint area = footprintOf(wall, -1);
        // A wall must never stand on a later part of the path (short legs fold back near it).
        if (!grid.blocked(area.grown(kWallClearance), static_cast<int>(corner) - 1, static_cast<int>(corner))) {
            layout.walls.push_back(wall);
            placed.push_back(area);
        }
    }
    if (track.ending) {
        const Box wall = wallAhead(legs.back().end, legs.back(), track, layout, rule);
        layout.walls.push_back(wall);
        placed.push_back(footprintOf(wall, -1));
    }
    for (const Footprint& area : placed) {
        grid.add(area);
    }
}

void layDecorations(const Track& track, const TrackPath& path, TrackLayout& layout, const FootprintGrid& grid) {
    if (!track.decorations) {
        return;
    }
    const DecorationRule& rule = *track.decorations;
    std::mt19937 random(rule.seed);
    for (const Leg& leg : path.legs()) {
        const Point across{leg.direction.z, 0, -leg.direction.x};
        for (int i = 0; i < rule.perSegment; ++i) {
            for (int attempt = 0; attempt < kPlacementAttempts; ++attempt) {
                const double along = between(random, 0, leg.length);
                const double side = unit(random) < 0.5 ? -1 : 1;
                const double offset = between(random, rule.minOffset, rule.maxOffset);
                const double size = between(random, rule.minSize, rule.maxSize);
                const double height = between(random, -2.5, 1.5);
                Point center = leg.start + leg.direction * along + across * (side * offset);
                center.y = kRoadTop + height;
                const Box box{center, {size, size, size}, leg.heading};
                if (!grid.blocked(footprintOf(box, -1).grown(kDecorationClearance))) {
                    layout.decorations.push_back(box);
                    break;
                }
            }
        }
    }
}

void layEnding(const Track& track, const TrackPath& path, TrackLayout& layout) {
    if (!track.ending) {
        return;
    }
    const EndingRule& rule = *track.ending;
    const double triggerAt = track.distanceAt(rule.beat);
    const double lastCorner = track.distanceAt(lastCornerBeat(track));
    // The gate takes gateOpenSeconds to part: start it that long, and a road width, ahead.
    const double openAt = std::max(triggerAt - track.speedAt(rule.beat) * 5.0 * rule.gateOpenSeconds - layout.roadWidth,
                                   lastCorner + layout.roadWidth);
    EndingLayout ending;
    ending.heading = path.legs().back().heading;
    ending.trigger = path.pointAt(triggerAt);
    ending.gateTrigger = path.pointAt(std::min(openAt, triggerAt));
    layout.ending = ending;
}

PathMark markAt(const TrackPath& path, double distance) {
    return {path.pointAt(distance), path.legAt(distance).heading};
}

std::vector<PathMark> marksOf(const TrackPath& path, std::vector<PathSpot> spots) {
    std::stable_sort(spots.begin(), spots.end(),
                     [](const PathSpot& a, const PathSpot& b) { return a.distance < b.distance; });
    std::vector<PathMark> marks;
    for (const PathSpot& spot : spots) {
        marks.push_back(markAt(path, spot.distance));
    }
    return marks;
}

void layCollectibles(const Track& track, const TrackPath& path, TrackLayout& layout) {
    const Collectibles& items = track.collectibles;
    CollectibleLayout& out = layout.collectibles;
    out.radius = collectibleRadius(track);
    out.checkpoints = marksOf(path, items.checkpoints);
    out.crowns = marksOf(path, items.crowns);
    out.diamonds = marksOf(path, items.diamonds);
    out.tokens = marksOf(path, items.tokens);
    std::vector<MooncakeSpot> mooncakes = items.mooncakes;
    std::stable_sort(mooncakes.begin(), mooncakes.end(), [](const MooncakeSpot& a, const MooncakeSpot& b) {
        return a.spot.distance < b.spot.distance;
    });
    for (const MooncakeSpot& mooncake : mooncakes) {
        out.mooncakes.push_back({markAt(path, mooncake.spot.distance), mooncake.id});
    }
}

// One invisible box under the whole track: a line that falls off anywhere lands on it, and
// still runs on at its speed while it falls, so the floor reaches that far beyond the road.
void layCatchFloor(const Track& track, TrackLayout& layout) {
    Footprint covered = footprintOf(layout.cornerBlocks.front(), -1);
    for (const auto* boxes : {&layout.roadBlocks, &layout.cornerBlocks, &layout.walls}) {
        for (const Box& box : *boxes) {
            const Footprint area = footprintOf(box, -1);
            covered = {std::min(covered.minX, area.minX), std::min(covered.minZ, area.minZ),
                       std::max(covered.maxX, area.maxX), std::max(covered.maxZ, area.maxZ), -1};
        }
    }
    const double top = kRoadTop - track.roadHeight - kCatchFloorDrop;
    const double fallSeconds = std::sqrt(2.0 * (kRoadTop - top) / kGravity);
    const Footprint floor = covered.grown(track.topSpeed() * 5.0 * (fallSeconds + 0.5) + 2 * kLineHalfWidth);
    const Point center{0.5 * (floor.minX + floor.maxX), top - 0.5 * kCatchFloorThickness,
                       0.5 * (floor.minZ + floor.maxZ)};
    layout.catchFloor = {center, {floor.maxX - floor.minX, kCatchFloorThickness, floor.maxZ - floor.minZ}, {0, 0, 0}};
}

} // namespace

double cornerReach(const Track& track) {
    return track.topSpeed() * 5.0 * (track.timingWindowMs / 1000.0 + kFrameSlackSeconds) + kContactSlack;
}

// A tap off by the timing window turns the line that far (at its speed) before or past the
// corner, so it runs the next leg that far beside its centre line, where the ground ray from
// its centre must still find the road: half the road covers that reach. Early and late, the
// limit is then half the road.
double roadWidthOf(const Track& track) {
    return std::max<double>(track.roadWidth, 2 * cornerReach(track));
}

double roadEndBeat(const Track& track) {
    if (track.endBeat) {
        return *track.endBeat;
    }
    if (track.ending) {
        // The line runs on through the win's wait; a second more of road keeps it on it.
        return track.ending->beat + (track.ending->winWaitSeconds + 1.0) * track.bpm / 60.0;
    }
    return lastCornerBeat(track) + 4;
}

double lastCornerBeat(const Track& track) {
    const double lastTurn = track.turns.empty() ? 0 : track.turns.back();
    return track.courseChanges.empty() ? lastTurn : std::max(lastTurn, track.courseChanges.back().beat);
}

TrackLayout layOutTrack(const Track& track) {
    const TrackPath path(track, roadEndBeat(track));
    TrackLayout layout;
    fitCorners(track, layout);
    FootprintGrid grid;
    layRoad(track, path, layout, grid);
    laySecondaryRoads(track, path, layout, grid);
    layWalls(track, path, layout, grid);
    layDecorations(track, path, layout, grid);
    layEnding(track, path, layout);
    layCollectibles(track, path, layout);
    layCatchFloor(track, layout);
    return layout;
}

} // namespace levelgen
