/*
 * Fires one-shot callbacks when a watched object comes near a point, looking up the grid cell
 * under each subject instead of testing every watch. add() stores a watch in a reusable slot,
 * counts it under its subject and files it in the cells it covers or in the wide list. animate()
 * gathers the watches that are met, ends them all and only then runs their callbacks. cancel()
 * goes through the same end(), so the cells, subject counts and waiting count stay in step.
 */
#include "platform/core/ProximityWatch.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"

namespace platform {
namespace {

// Wide enough that a watch of a few units lies in a cell or four, narrow enough that a cell
// holds few of a level's watches.
constexpr float kCellSize = 8;
// A watch covering more cells than this is checked every frame instead.
constexpr long kMostCells = 64;

// Beyond this (or not a number) a place has no cell: only the wide watches can reach it.
constexpr float kFarthestFiled = 1e9f;

// Floor, not a plain cast, keeps cells even across zero: -3 / 8 is -0.375, which belongs to cell
// -1, where a cast would give 0.
int cellIndex(float coordinate) { return static_cast<int>(std::floor(coordinate / kCellSize)); }
// Comparisons with NaN are false, so NaN counts as outside. The limit also keeps cellIndex within
// an int.
bool inGrid(float x, float z) { return std::abs(x) < kFarthestFiled && std::abs(z) < kFarthestFiled; }

} // namespace

bool ProximityWatch::CellRange::wide() const {
    // Both ends count: 8 by 8 cells is 64 and still filed, 9 by 8 is 72 and wide.
    return static_cast<long>(x1 - x0 + 1) * static_cast<long>(z1 - z0 + 1) > kMostCells;
}

ProximityWatch::CellRange ProximityWatch::cellsOf(const Watch& watch) {
    const float range = std::max(watch.range, 0.0f);
    if (!inGrid(std::abs(watch.centre.x) + range, std::abs(watch.centre.z) + range)) {
        return {0, kMostCells, 0, kMostCells}; // wide
    }
    // A centre at x 10 with range 3 spans 7 to 13, so cells 0 to 1.
    return {cellIndex(watch.centre.x - range), cellIndex(watch.centre.x + range), cellIndex(watch.centre.z - range),
            cellIndex(watch.centre.z + range)};
}

std::uint64_t ProximityWatch::cellKey(int x, int z) {
    // z becomes unsigned 32-bit first; a negative one widened directly would overwrite the half
    // that holds x.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
}

bool ProximityWatch::near(const Watch& watch, Vec3 at) {
    const Vec3 gap = at - watch.centre;
    switch (watch.reach) {
    case Reach::Space:
        return gap.lengthSquared() <= watch.range * watch.range;
    case Reach::Ground:
        return gap.x * gap.x + gap.z * gap.z <= watch.range * watch.range;
    case Reach::Square:
        return std::abs(gap.x) <= watch.range && std::abs(gap.z) <= watch.range;
    }
    return false;
}

ProximityWatch::Id ProximityWatch::add(Watch watch) {
    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(entries_.size());
        entries_.emplace_back();
    }
    Entry& entry = entries_[slot];
    entry.watch = std::move(watch);
    entry.live = true;
    ++waitingCount_;
    const Handle subject = entry.watch.subject.handle();
    auto counted = std::ranges::find(subjects_, subject, &std::pair<Handle, std::uint32_t>::first);
    if (counted == subjects_.end()) {
        subjects_.emplace_back(subject, 1);
    } else {
        ++counted->second;
    }
    file(slot);
    return {slot, entry.generation};
}

void ProximityWatch::file(std::uint32_t slot) {
    const CellRange cells = cellsOf(entries_[slot].watch);
    if (cells.wide()) {
        wide_.push_back(slot);
        return;
    }
    for (int x = cells.x0; x <= cells.x1; ++x) {
        for (int z = cells.z0; z <= cells.z1; ++z) {
            cells_[cellKey(x, z)].push_back(slot);
        }
    }
}

void ProximityWatch::unfile(std::uint32_t slot) {
    // Recomputes the cells file() used, so the watch must be unchanged since; each lookup below
    // relies on that to find its cell.
    const CellRange cells = cellsOf(entries_[slot].watch);
    if (cells.wide()) {
        std::erase(wide_, slot);
        return;
    }
    for (int x = cells.x0; x <= cells.x1; ++x) {
        for (int z = cells.z0; z <= cells.z1; ++z) {
            auto cell = cells_.find(cellKey(x, z));
            std::erase(cell->second, slot);
            if (cell->second.empty()) {
                cells_.erase(cell);
            }
        }
    }
}

void ProximityWatch::end(std::uint32_t slot) {
    Entry& entry = entries_[slot];
    // Must come before the watch is cleared, as it reads the centre and range.
    unfile(slot);
    const Handle subject = entry.watch.subject.handle();
    auto counted = std::ranges::find(subjects_, subject, &std::pair<Handle, std::uint32_t>::first);
    if (--counted->second == 0) {
        subjects_.erase(counted);
    }
    entry.live = false;
    entry.watch = {};
    // Ids given out for this slot stop matching before it is reused. Generations start at 1, while
    // a default Id holds 0.
    ++entry.generation;
    freeSlots_.push_back(slot);
    --waitingCount_;
}

bool ProximityWatch::waiting(Id id) const {
    return id.slot < entries_.size() && entries_[id.slot].live && entries_[id.slot].generation == id.generation;
}

void ProximityWatch::cancel(Id id) {
    if (waiting(id)) {
        end(id.slot);
    }
}

void ProximityWatch::collectMet(const std::vector<std::uint32_t>& list, const GameObject& subject, Vec3 at,
                                std::vector<std::uint32_t>& met) const {
    for (std::uint32_t slot : list) {
        const Watch& watch = entries_[slot].watch;
        if (watch.subject.get() == &subject && near(watch, at)) {
            met.push_back(slot);
        }
    }
}

void ProximityWatch::animate(double /*deltaSeconds*/) {
    if (waitingCount_ == 0) {
        return;
    }
    std::vector<std::uint32_t> met;
    for (const auto& [handle, count] : subjects_) {
        const GameObject* subject = world_.resolveObject(handle);
        if (subject == nullptr || subject->destroyRequested()) {
            continue;
        }
        const Vec3 at = subject->transform().position();
        if (inGrid(at.x, at.z)) {
            if (auto cell = cells_.find(cellKey(cellIndex(at.x), cellIndex(at.z))); cell != cells_.end()) {
                collectMet(cell->second, *subject, at, met);
            }
        }
        // Checked even when the subject is outside the grid.
        collectMet(wide_, *subject, at, met);
    }
    // Fired after the search: a callback may add or cancel watches.
    std::vector<std::pair<Id, std::function<void()>>> due;
    // A slot appears in met only once, since each subject is listed once and stands in one cell.
    // The Id is taken before end() raises the generation, and the callback before end() clears the
    // watch.
    for (std::uint32_t slot : met) {
        due.emplace_back(Id{slot, entries_[slot].generation}, std::move(entries_[slot].watch.onNear));
    }
    // All end first, so a callback already sees these watches as ended and may reuse their slots.
    for (const auto& [id, onNear] : due) {
        end(id.slot);
    }
    for (const auto& [id, onNear] : due) {
        // Calling an empty std::function would throw.
        if (onNear) {
            onNear();
        }
    }
}

} // namespace platform
