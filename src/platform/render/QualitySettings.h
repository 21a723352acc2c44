#pragma once

#include <cstdint>

namespace platform::gfx {

// What a graphics quality level (0 lowest .. 4 highest) turns on.
struct QualitySettings {
    bool shadows = false;
    bool softShadows = false;  // soft lights fall back to hard when off
    int shadowMapSize = 0;
    float shadowDistance = 0.0f;  // shadows are drawn this far from the camera
    int msaaSamples = 0;
    bool postProcessing = false;
    std::uint32_t particleBudget = 0;  // live particles per system
};

// Levels outside 0..4 are clamped.
QualitySettings qualitySettingsFor(int level);

} // namespace platform::gfx
