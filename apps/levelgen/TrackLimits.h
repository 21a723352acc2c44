#pragma once

#include <cstddef>

namespace levelgen {

// What a track description may ask for. Every count and length the generator allocates by
// follows from these, so a slip (1e9 for 9) is an error naming its key, never a level that
// fills the memory; and every number the scene gets stays well inside what the game reads.
inline constexpr double kMaxLevelSeconds = 20 * 60; // of music: turns, the ending, the road's end
inline constexpr std::size_t kMaxTurns = 10000;
inline constexpr double kMinBpm = 10;
inline constexpr double kMaxBpm = 1000;
inline constexpr double kMinSpeed = 0.1;
inline constexpr double kMaxSpeed = 20;
inline constexpr double kMaxTimingWindowMs = 250;
inline constexpr double kMaxRoadSize = 20; // the road's width and height, a wall's height and thickness
inline constexpr int kMaxDecorationsPerSegment = 32;
inline constexpr double kMaxDecorationOffset = 100;
inline constexpr double kMaxDecorationSize = 20;
inline constexpr double kMaxEndingSeconds = 30; // the gate's opening, the wait for the win
inline constexpr double kMaxCameraDistance = 1000;
inline constexpr double kMaxFollowSpeed = 100;
inline constexpr double kMaxVectorComponent = 10000; // headings, camera offset and angles

} // namespace levelgen
