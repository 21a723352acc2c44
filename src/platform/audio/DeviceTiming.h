#pragma once

#include <cstdint>

namespace platform {

// What a device tells the mixer with every period it pulls.
struct DeviceTiming {
    // When the pull happened, on the device's steady clock (AudioDevice::nowNanos()).
    std::int64_t nowNanos = 0;
    // Frames handed over earlier that are not yet audible: the device's best estimate,
    // however coarse; the clock averages the error out.
    std::int64_t latencyFrames = 0;
    // False for devices whose output is "heard" exactly when it is pulled (the null device):
    // the position is then the frame count itself, with no estimate in between.
    bool interpolate = true;
};

} // namespace platform
