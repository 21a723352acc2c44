#include "FootprintGrid.h"

#include <cmath>

namespace levelgen {

std::uint64_t FootprintGrid::key(std::int64_t x, std::int64_t z) {
    return (static_cast<std::uint64_t>(x) << 32) ^ (static_cast<std::uint64_t>(z) & 0xffffffffu);
}

template <class Visit>
void FootprintGrid::forCells(const Footprint& area, Visit visit) const {
    const auto cell = [this](double v) { return static_cast<std::int64_t>(std::floor(v / cellSize_)); };
    for (std::int64_t x = cell(area.minX); x <= cell(area.maxX); ++x) {
        for (std::int64_t z = cell(area.minZ); z <= cell(area.maxZ); ++z) {
            visit(key(x, z));
        }
    }
}

void FootprintGrid::add(const Footprint& area) {
    const std::size_t index = areas_.size();
    areas_.push_back(area);
    forCells(area, [&](std::uint64_t cell) { cells_[cell].push_back(index); });
}

bool FootprintGrid::blocked(const Footprint& area, int sparedA, int sparedB) const {
    bool found = false;
    forCells(area, [&](std::uint64_t cell) {
        const auto it = cells_.find(cell);
        if (found || it == cells_.end()) {
            return;
        }
        for (std::size_t index : it->second) {
            const Footprint& placed = areas_[index];
            if (placed.leg != sparedA && placed.leg != sparedB && placed.overlaps(area)) {
                found = true;
                return;
            }
        }
    });
    return found;
}

} // namespace levelgen
