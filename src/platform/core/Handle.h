#pragma once

#include <cstdint>

namespace platform {

// Index into a slot table plus the generation the slot had when the handle was made.
// Generation 0 is never used by a live slot, so a default handle is null; a slot's
// generation rises when its occupant is destroyed, so stale handles read as absent.
struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    constexpr bool isNull() const { return generation == 0; }
    constexpr bool operator==(const Handle&) const = default;
};

} // namespace platform
