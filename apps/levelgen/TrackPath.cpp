/*
 * Turns a track's turns and course changes into a chain of straight legs, each starting where the
 * one before ended, and finds places by walking that chain from the start. Beats become distances
 * through the track, so a corner's beat and its distance name the same point. A TrackPath keeps a
 * reference to its track, which must outlive it and stay unchanged.
 */
#include "TrackPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace levelgen {
namespace {

// Where the line's course changes: a tap turn, a trigger's course change or the road's end.
struct Break {
    double beat = 0;
    // Points into the track's own courseChanges, so it holds only while that vector is left alone.
    const CourseChange* change = nullptr; // none: a tap turn (or the end)
};

std::vector<Break> breaksOf(const Track& track) {
    std::vector<Break> breaks;
    for (double beat : track.turns) {
        breaks.push_back({beat, nullptr});
    }
    for (const CourseChange& change : track.courseChanges) {
        breaks.push_back({change.beat, &change});
    }
    // Stable, so at equal beats a tap turn comes before a course change: a leg of zero length lies
    // between them and the trigger's heading wins.
    std::stable_sort(breaks.begin(), breaks.end(), [](const Break& a, const Break& b) { return a.beat < b.beat; });
    return breaks;
}

} // namespace

Point headingDirection(platform::Vec3 heading) {
    const double pitch = heading.x * std::numbers::pi / 180.0;
    const double yaw = heading.y * std::numbers::pi / 180.0;
    // Yaw 0 runs along +z and yaw 90 along +x; a positive pitch runs downwards.
    return {std::cos(pitch) * std::sin(yaw), -std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
}

bool sameHeading(platform::Vec3 a, platform::Vec3 b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    // The squared distance is compared, so headings within 1e-5 degrees are equal. Angles are not
    // wrapped: 0 and 360 differ.
    return dx * dx + dy * dy + dz * dz < 1e-10;
}

TrackPath::TrackPath(const Track& track, double roadEndBeat) : track_(track) {
    // The line's own state, as it turns: its heading and the pair a tap swaps between.
    platform::Vec3 forward = track.firstHeading;
    platform::Vec3 turn1 = track.firstHeading;
    platform::Vec3 turn2 = track.secondHeading;
    Point at{};
    double previous = 0;
    bool tapped = false;
    std::vector<Break> breaks = breaksOf(track);
    // Added after the sort to close the last leg, so the road's end must not come before the last
    // break.
    breaks.push_back({roadEndBeat, nullptr});
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        Leg leg;
        leg.heading = forward;
        leg.tapped = tapped;
        leg.direction = headingDirection(leg.heading);
        leg.length = track.distanceAt(breaks[i].beat) - track.distanceAt(previous);
        leg.start = at;
        leg.end = at + leg.direction * leg.length;
        legs_.push_back(leg);
        at = leg.end;
        length_ += leg.length;
        previous = breaks[i].beat;
        if (const CourseChange* change = breaks[i].change) {
            forward = change->forward;
            turn1 = change->turn1;
            turn2 = change->turn2;
            tapped = false;
        } else {
            // After a trigger whose forward is neither of its pair, the first tap goes to turn1
            // and the next to turn2.
            forward = sameHeading(forward, turn1) ? turn2 : turn1;
            tapped = true;
        }
    }
}

Point TrackPath::pointAt(double distance) const {
    for (const Leg& leg : legs_) {
        if (distance <= leg.length) {
            return leg.start + leg.direction * std::max(distance, 0.0);
        }
        distance -= leg.length;
    }
    return legs_.back().end;
}

const Leg& TrackPath::legAt(double distance) const {
    for (const Leg& leg : legs_) {
        // With legs of 10 and 5, distance 10 gives the second leg here but the first in legBefore,
        // which compares with <=. Legs of zero length are skipped.
        if (distance < leg.length) {
            return leg;
        }
        distance -= leg.length;
    }
    return legs_.back();
}

const Leg& TrackPath::legBefore(double beat) const {
    double distance = track_.distanceAt(beat);
    for (const Leg& leg : legs_) {
        if (distance <= leg.length) {
            return leg;
        }
        distance -= leg.length;
    }
    return legs_.back();
}

std::vector<Leg> secondaryLegs(const Track& track, const SecondaryLineSpec& line, Point start) {
    std::vector<double> breaks = line.turns;
    breaks.push_back(line.endBeat);
    std::vector<Leg> legs;
    double previous = line.startBeat;
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        Leg leg;
        leg.heading = i % 2 == 0 ? line.firstHeading : line.secondHeading;
        leg.direction = headingDirection(leg.heading);
        // The line keeps its own speed whatever the track's speed changes: at speed 2.4, two
        // seconds make 24 units.
        leg.length = line.speed * 5.0 * track.secondsAt(breaks[i] - previous);
        leg.start = start;
        leg.end = start + leg.direction * leg.length;
        leg.tapped = i > 0;
        legs.push_back(leg);
        start = leg.end;
        previous = breaks[i];
    }
    return legs;
}

} // namespace levelgen
