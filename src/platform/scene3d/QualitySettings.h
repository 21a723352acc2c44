#pragma once

namespace platform {

// The graphics quality level of the process, 0 (lowest) to 4 (highest). Game code gates
// effects on it; the renderer reads it every frame to choose shadows, anti-aliasing,
// post-processing and particle budgets. Starts at 0, the level of a first start.
class QualitySettings {
public:
    static constexpr int kLowest = 0;
    static constexpr int kHighest = 4;

    static int level();
    // Levels outside 0..4 are clamped (and logged): stored preferences may be out of range.
    static void setLevel(int level);
};

} // namespace platform
