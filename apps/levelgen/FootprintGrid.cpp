/*
 * Stores footprints by the square cells they touch and answers whether a new one overlaps any of
 * them. Cells hold indices into one list of areas and merely narrow the search; the exact box test
 * has the last word. Footprints that cover too many cells take a slower path, both when added and
 * when asked about.
 */
#include "FootprintGrid.h"

#include <cmath>

namespace levelgen {

// The mask keeps a negative z from spreading its sign bits over x: (1, -1) gives 0x1ffffffff.
// Should two cells share a key, queries test more boxes but give the same answer.
std::uint64_t FootprintGrid::key(std::int64_t x, std::int64_t z) {
    return (static_cast<std::uint64_t>(x) << 32) ^ (static_cast<std::uint64_t>(z) & 0xffffffffu);
}

// Both end cells count: from 3 to 17 with cells of 8 is cells 0 to 2, so 3. Too large an area
// returns kMaxCells + 1, not its true count.
std::int64_t FootprintGrid::cellCount(const Footprint& area) const {
    const double across = std::floor(area.maxX / cellSize_) - std::floor(area.minX / cellSize_) + 1;
    const double along = std::floor(area.maxZ / cellSize_) - std::floor(area.minZ / cellSize_) + 1;
    // In doubles: the product of two long sides must not overflow before it is compared.
    return across * along > static_cast<double>(kMaxCells) ? kMaxCells + 1
                                                           : static_cast<std::int64_t>(across * along);
}

// Rounds down rather than towards zero, so -1 falls in cell -1 and not in cell 0 with +1.
template <class Visit>
void FootprintGrid::forCells(const Footprint& area, Visit visit) const {
    const auto cell = [this](double v) { return static_cast<std::int64_t>(std::floor(v / cellSize_)); };
    for (std::int64_t x = cell(area.minX); x <= cell(area.maxX); ++x) {
        for (std::int64_t z = cell(area.minZ); z <= cell(area.maxZ); ++z) {
            visit(key(x, z));
        }
    }
}

// Areas are appended and not removed, which keeps the stored indices valid.
void FootprintGrid::add(const Footprint& area) {
    const std::size_t index = areas_.size();
    areas_.push_back(area);
    if (cellCount(area) > kMaxCells) {
        large_.push_back(index);
        return;
    }
    forCells(area, [&](std::uint64_t cell) { cells_[cell].push_back(index); });
}

// The default of -2 matches neither a leg nor the -1 of unowned boxes, so nothing is spared unless
// asked.
bool FootprintGrid::blocked(const Footprint& area, int sparedA, int sparedB) const {
    const auto blocks = [&](std::size_t index) {
        const Footprint& placed = areas_[index];
        return placed.leg != sparedA && placed.leg != sparedB && placed.overlaps(area);
    };
    // Large areas are absent from the cells, so a cell lookup alone would miss them.
    for (std::size_t index : large_) {
        if (blocks(index)) {
            return true;
        }
    }
    if (cellCount(area) > kMaxCells) {
        for (std::size_t index = 0; index < areas_.size(); ++index) {
            if (blocks(index)) {
                return true;
            }
        }
        return false;
    }
    // The visitor cannot stop forCells; once FOUND is set the remaining cells are skipped without
    // testing.
    bool found = false;
    forCells(area, [&](std::uint64_t cell) {
        const auto it = cells_.find(cell);
        if (found || it == cells_.end()) {
            return;
        }
        for (std::size_t index : it->second) {
            if (blocks(index)) {
                found = true;
                return;
            }
        }
    });
    return found;
}

} // namespace levelgen
