#pragma once

#include <string>
#include <vector>

#include "Track.h"

namespace levelgen {

// Every collectible is a volume of this radius centred on the path, at the line's centre
// height: half the road, so a line anywhere on the road runs through it.
double collectibleRadius(const Track& track);

// How far along the path a collectible keeps from the start, every turn and the end: a line
// that turned within the timing window has turned onto the collectible's straight before its
// front touches the volume, so a revival there puts it back on that straight.
double collectibleClearance(const Track& track);

// Every collectible that stands where the line cannot pick it up cleanly, one line each naming
// its key: before the start, on a corner, past the ending or the road's end, or where another
// collectible stands.
std::vector<std::string> checkCollectiblePlaces(const Track& track);

} // namespace levelgen
