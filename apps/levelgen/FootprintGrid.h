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
// placement stays linear in the track's length. A footprint over more than kMaxCells cells (a
// long leg running diagonally: its cells grow with its length squared) is kept in a list of its
// own, checked against every query; the track's limits leave few of those.
class FootprintGrid {
public:
    explicit FootprintGrid(double cellSize = 8.0) : cellSize_(cellSize) {}

    void add(const Footprint& area);
    // True when AREA overlaps a placed footprint whose leg is neither SPAREDA nor SPAREDB.
    bool blocked(const Footprint& area, int sparedA = -2, int sparedB = -2) const;

    static constexpr std::int64_t kMaxCells = 4096;

private:
    std::int64_t cellCount(const Footprint& area) const;
    template <class Visit>
    void forCells(const Footprint& area, Visit visit) const;
    static std::uint64_t key(std::int64_t x, std::int64_t z);

    double cellSize_;
    std::vector<Footprint> areas_;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
    std::vector<std::size_t> large_;
};

} // namespace levelgen
