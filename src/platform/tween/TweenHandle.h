#pragma once

#include <cstdint>
#include <limits>

namespace platform {

// A weak handle on a tween or a tween sequence of a TweenSystem. The default handle names
// nothing; a handle whose tween has finished or was killed reads as finished, also after its
// slot was reused (the generation no longer matches).
struct TweenHandle {
    std::uint32_t slot = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t generation = 0;

    friend bool operator==(const TweenHandle&, const TweenHandle&) = default;
};

// Names what a tween drives, so that all tweens of one object can be killed together.
// 0 names nothing.
using TweenTargetKey = std::uintptr_t;

} // namespace platform
