#pragma once

#include <vector>

#include "music/Score.h"

namespace corvalis_app {

inline constexpr int kSynthRate = 48000;

// Renders SCORE to interleaved stereo float at kSynthRate, exactly its length long. Pure
// function of the score: no clock, no global random state, so a build renders the same
// samples every time.
std::vector<float> renderScore(const Score& score);

} // namespace corvalis_app
