#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace levelgen {

// The ground a box covers, seen from above, and the leg of the path it belongs to (-1: none).
struct Footprint {
    double minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    int leg = -1;

    Footprint grown(double margin) const { return {minX - margin, minZ - margin, maxX + margin, maxZ + margin, leg}; }
    bool overlaps(const Footprint& o) const {
        return minX < o.maxX && o.minX < maxX && minZ < o.maxZ && o.minZ < maxZ;
    }
};

// Finds what is already placed near a footprint without looking at the whole level, so
// placement stays linear in the track's length.
class FootprintGrid {
public:
    explicit FootprintGrid(double cellSize = 8.0) : cellSize_(cellSize) {}

    void add(const Footprint& area);
    // True when AREA overlaps a placed footprint whose leg is neither SPAREDA nor SPAREDB.
    bool blocked(const Footprint& area, int sparedA = -2, int sparedB = -2) const;

private:
    template <class Visit>
    void forCells(const Footprint& area, Visit visit) const;
    static std::uint64_t key(std::int64_t x, std::int64_t z);

    double cellSize_;
    std::vector<Footprint> areas_;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
};

} // namespace levelgen
