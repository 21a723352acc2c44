#pragma once

#include "platform/math/Vec3.h"

namespace Tessaro::main {

// How far the line is from a marker on the track, ignoring height: the distance from MARKER
// to the point with the line's x and z at the marker's own y.
inline float horizontalDistance(platform::Vec3 marker, platform::Vec3 line) {
    return platform::distance(marker, platform::Vec3{line.x, marker.y, line.z});
}

} // namespace Tessaro::main
