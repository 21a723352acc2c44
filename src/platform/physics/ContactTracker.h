#pragma once

#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

namespace platform {

// Remembers which pairs touched after the last step and turns the changes into reports, so
// that begin and end are exact: one begin per touch, one end when it stops. Pairs are
// ordered by slot index, never by address, which keeps the reports deterministic.
class ContactTracker {
public:
    struct Pair {
        BodyId first;  // the lower slot index of the two
        BodyId second;
        std::uint64_t firstKey = 0;
        std::uint64_t secondKey = 0;
        bool trigger = false; // a trigger pair reports its entry only

        friend bool operator==(const Pair&, const Pair&) = default;
    };

    // Builds a pair in canonical order from two bodies in any order.
    static Pair makePair(BodyId a, std::uint64_t keyA, BodyId b, std::uint64_t keyB, bool trigger);

    // Replaces the touching set by `touching` (any order, duplicates allowed) and appends
    // first the ends, then the begins and trigger entries, each in pair order.
    void update(std::vector<Pair> touching, std::vector<ContactReport>& out);

    // Ends every pair of `body` at once (a disabled collider): solid pairs report their end,
    // trigger pairs end silently. A later touch begins anew.
    void endPairsOf(BodyId body, std::vector<ContactReport>& out);

    // Drops the pairs of a removed body without reports.
    void forget(BodyId body);

    std::size_t touchingCount() const { return touching_.size(); }

private:
    std::vector<Pair> touching_; // sorted, unique
};

} // namespace platform
