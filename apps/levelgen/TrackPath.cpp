#include "TrackPath.h"

#include <cmath>
#include <numbers>

namespace levelgen {

Point headingDirection(platform::Vec3 heading) {
    const double pitch = heading.x * std::numbers::pi / 180.0;
    const double yaw = heading.y * std::numbers::pi / 180.0;
    return {std::cos(pitch) * std::sin(yaw), -std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
}

TrackPath::TrackPath(const Track& track, double roadEndBeat) {
    std::vector<double> breaks = track.turns;
    breaks.push_back(roadEndBeat);
    Point at{};
    double previous = 0;
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        Leg leg;
        leg.heading = i % 2 == 0 ? track.firstHeading : track.secondHeading;
        leg.direction = headingDirection(leg.heading);
        leg.length = track.distanceAt(breaks[i]) - track.distanceAt(previous);
        leg.start = at;
        leg.end = at + leg.direction * leg.length;
        legs_.push_back(leg);
        at = leg.end;
        length_ += leg.length;
        previous = breaks[i];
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
        if (distance < leg.length) {
            return leg;
        }
        distance -= leg.length;
    }
    return legs_.back();
}

} // namespace levelgen
