/*
 * Works out how much room a collectible needs on the path and reports those that stand too close
 * to the start, a turn, the end or one another. Each spot is first held against the path by
 * itself; then all spots are sorted by distance and neighbours are compared. Distances decide,
 * while messages give beats, the unit in which the turns are listed.
 */
#include "CollectiblePlaces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "TrackLayout.h"

namespace levelgen {
namespace {

// Four significant digits for messages: 12.34567 becomes 12.35. Comparisons use the unrounded
// values.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

double beatAt(const Track& track, double distance) {
    return track.beatAtDistance(distance);
}

std::string beats(const Track& track, double distance) {
    return number(beatAt(track, distance));
}

// The pointers lead into ITEMS, so they hold as long as its lists are neither changed nor
// destroyed.
std::vector<const PathSpot*> allSpots(const Collectibles& items) {
    std::vector<const PathSpot*> spots;
    for (const auto* list : {&items.checkpoints, &items.crowns, &items.diamonds, &items.tokens}) {
        for (const PathSpot& spot : *list) {
            spots.push_back(&spot);
        }
    }
    for (const MooncakeSpot& mooncake : items.mooncakes) {
        spots.push_back(&mooncake.spot);
    }
    return spots;
}

// The problem of SPOT with the start, the turns and the end, if any.
std::string checkAlongPath(const Track& track, const PathSpot& spot, double clearance, double end,
                           const std::string& endName) {
    // The tests below run from start to end to turns and the first hit returns, so a spot gets at
    // most one path error. The comparisons are strict: a spot at exactly the clearance passes.
    const std::string at = spot.key + ": at beat " + beats(track, spot.distance);
    const std::string keep = beats(track, clearance) + " beats";
    if (spot.distance < clearance) {
        return at + ", too near the start: keep " + keep + " from it";
    }
    if (spot.distance > end - clearance) {
        return at + ", too near or past " + endName + ": keep " + keep + " before it";
    }
    // The nearest turn decides.
    const auto next = std::lower_bound(track.turns.begin(), track.turns.end(), beatAt(track, spot.distance));
    // Needs the turns in ascending order. With turns at beats 4, 8 and 12 and a spot at beat 9,
    // NEXT is 12 and the loop tests 8 and 12. Before the first turn just that one is tested, past
    // the last just the one behind, and without turns the loop does not run.
    for (auto turn = next == track.turns.begin() ? next : next - 1; turn != track.turns.end() && turn <= next;
         ++turn) {
        if (std::abs(track.distanceAt(*turn) - spot.distance) < clearance) {
            return at + ", on the corner of turns[" + std::to_string(turn - track.turns.begin()) +
                   "] (beat " + number(*turn) + "), where the line turns: keep " + keep + " from a turn";
        }
    }
    return {};
}

} // namespace

double collectibleRadius(const Track& track) {
    return 0.5 * roadWidthOf(track);
}

double collectibleClearance(const Track& track) {
    return collectibleRadius(track) + kLineHalfWidth + cornerReach(track);
}

std::vector<std::string> checkCollectiblePlaces(const Track& track) {
    std::vector<std::string> errors;
    const double clearance = collectibleClearance(track);
    // The line must have picked everything up when it wins.
    const double end =
        track.ending ? track.distanceAt(track.ending->beat) : track.distanceAt(roadEndBeat(track));
    const std::string endName = track.ending ? "the ending at beat " + number(track.ending->beat)
                                             : "the road's end at beat " + number(roadEndBeat(track));
    // Errors of this first pass follow the order of the lists; sorting waits until it is done.
    std::vector<const PathSpot*> spots = allSpots(track.collectibles);
    for (const PathSpot* spot : spots) {
        if (std::string problem = checkAlongPath(track, *spot, clearance, end, endName); !problem.empty()) {
            errors.push_back(std::move(problem));
        }
    }
    // Two volumes that overlap would be one place.
    const double spacing = 2 * collectibleRadius(track);
    // The stable sort keeps spots at equal distance in list order, so the same track gives the
    // same messages.
    std::stable_sort(spots.begin(), spots.end(),
                     [](const PathSpot* a, const PathSpot* b) { return a->distance < b->distance; });
    // Sorted neighbours are enough: if each is far enough from the one before, so are all pairs.
    // With a spacing of 4 and spots at 10, 13 and 20, just the one at 13 is reported. Starting at
    // 1 covers lists of none or one.
    for (std::size_t i = 1; i < spots.size(); ++i) {
        if (spots[i]->distance - spots[i - 1]->distance < spacing) {
            errors.push_back(spots[i]->key + ": at beat " + beats(track, spots[i]->distance) + ", where " +
                             spots[i - 1]->key + " stands (beat " + beats(track, spots[i - 1]->distance) +
                             "): keep " + beats(track, spacing) + " beats between two collectibles");
        }
    }
    return errors;
}

} // namespace levelgen
