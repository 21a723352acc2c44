/*
 * Runs tweens from start to discard. A spec handed in becomes a record, which handles reach
 * through a slot table that is rewritten whenever records move. An update advances the live
 * records in order, taking each through its delay, its run and its finish, and a sequence then
 * loads its next step into the same record. Ending a record during an update only marks it dead,
 * so references stay valid while setters and callbacks start or kill tweens. Compaction after the
 * loop drops the dead and admits the newcomers.
 */
#include "platform/tween/TweenSystem.h"

#include <algorithm>
#include <utility>

#include "platform/core/Assert.h"

namespace platform {

TweenHandle TweenSystem::play(TweenSpec spec) {
    Record record{.spec = std::move(spec)};
    return add(std::move(record));
}

TweenHandle TweenSystem::sequence() {
    // The sequence's first "step" is an empty one that ends at once, so whatever was
    // appended by then starts on the first update with the whole frame's time.
    Record record{.spec = TweenSpec::pause(0.0f), .steps = std::make_unique<Steps>()};
    return add(std::move(record));
}

bool TweenSystem::append(TweenHandle sequence, TweenSpec step) { return appendStep(sequence, std::move(step)); }

bool TweenSystem::appendInterval(TweenHandle sequence, float seconds) {
    return appendStep(sequence, TweenSpec::pause(seconds));
}

bool TweenSystem::appendCallback(TweenHandle sequence, TweenCallback callback) {
    return appendStep(sequence, TweenSpec::callback(std::move(callback)));
}

bool TweenSystem::appendStep(TweenHandle sequence, TweenSpec step) {
    Record* record = find(sequence);
    if (record == nullptr || !record->steps) {
        return false;
    }
    // Growing this vector cannot disturb the step being played, which was moved out into the
    // record's own spec. That lets a setter or callback append to its own sequence.
    record->steps->items.push_back(std::move(step));
    return true;
}

void TweenSystem::kill(TweenHandle handle) {
    if (Record* record = find(handle)) {
        retire(*record);
    }
}

void TweenSystem::killTarget(TweenTargetKey key) {
    if (key == 0) {
        return;
    }
    auto drives = [key](const Record& record) {
        if (record.spec.target_ == key) {
            return true;
        }
        if (!record.steps) {
            return false;
        }
        const auto& items = record.steps->items;
        // Steps before next have already been played and moved from, so they don't count. With
        // next at 2 of 4 items, item 1 is the playing spec tested above, and items 2 and 3 are
        // searched here.
        return std::any_of(items.begin() + static_cast<std::ptrdiff_t>(record.steps->next), items.end(),
                           [key](const TweenSpec& step) { return step.target_ == key; });
    };
    for (auto* list : {&records_, &pending_}) {
        for (Record& record : *list) {
            if (record.phase != Phase::Dead && drives(record)) {
                retire(record);
            }
        }
    }
}

void TweenSystem::killAll() {
    for (auto* list : {&records_, &pending_}) {
        for (Record& record : *list) {
            retire(record);
        }
    }
    // While updating, the loop still holds references into records_; compact() drops them.
    if (!updating_) {
        records_.clear();
        anyRetired_ = false;
    }
}

bool TweenSystem::isActive(TweenHandle handle) const { return find(handle) != nullptr; }

void TweenSystem::update(float dt) {
    if (updating_) {
        check(false, "TweenSystem::update called from inside a tween update");
        return;
    }
    updating_ = true;
    // Index loop: records_ never grows while updating (see add), so references stay valid.
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].phase != Phase::Dead) {
            advance(records_[i], dt);
        }
    }
    updating_ = false;
    compact();
}

TweenHandle TweenSystem::add(Record record) {
    std::uint32_t slot = 0;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    record.slot = slot;
    Slot& entry = slots_[slot];
    entry.live = true;
    // A push into records_ could reallocate it and invalidate the reference that advance is
    // holding, so a tween started during an update goes to pending_.
    if (updating_) {
        entry.index = static_cast<std::uint32_t>(pending_.size()) | kPendingBit;
        pending_.push_back(std::move(record));
    } else {
        entry.index = static_cast<std::uint32_t>(records_.size());
        records_.push_back(std::move(record));
    }
    ++activeCount_;
    return TweenHandle{slot, entry.generation};
}

const TweenSystem::Record* TweenSystem::find(TweenHandle handle) const {
    if (handle.slot >= slots_.size()) {
        return nullptr;
    }
    const Slot& entry = slots_[handle.slot];
    // A slot can be live again for another tween, so the generation has to match as well.
    if (!entry.live || entry.generation != handle.generation) {
        return nullptr;
    }
    if ((entry.index & kPendingBit) != 0) {
        return &pending_[entry.index & ~kPendingBit];
    }
    return &records_[entry.index];
}

TweenSystem::Record* TweenSystem::find(TweenHandle handle) {
    return const_cast<Record*>(std::as_const(*this).find(handle));
}

// Ends the record's life at once: its handle reads as finished from here on; the record
// itself is dropped by the next compact().
void TweenSystem::retire(Record& record) {
    if (record.phase == Phase::Dead) {
        return;
    }
    record.phase = Phase::Dead;
    anyRetired_ = true;
    Slot& entry = slots_[record.slot];
    entry.live = false;
    // A handle {3, 0} stops matching here, as slot 3 moves on to generation 1 before it can be
    // handed out again.
    ++entry.generation;
    freeSlots_.push_back(record.slot);
    --activeCount_;
}

// Spends dt across as many steps as it covers. For a step with delay 0.1 and duration 0.2 and a dt
// of 0.5, the delay leaves 0.4, the run uses 0.2, and the next step of the sequence begins with
// the remaining 0.2.
void TweenSystem::advance(Record& record, float dt) {
    float time = dt;
    while (record.phase != Phase::Dead) {
        TweenSpec& spec = record.spec;
        if (record.phase == Phase::Waiting) {
            if (spec.delay_ > time) {
                spec.delay_ -= time;
                return;
            }
            time -= std::max(spec.delay_, 0.0f);
            spec.delay_ = 0.0f;
            // The start value is read only after the delay has run out, so changes made to it
            // during the wait are respected. Steps without channels have no getter to call.
            if (spec.channels_ > 0 && !spec.get_(record.from.data())) {
                retire(record);
                return;
            }
            if (record.phase == Phase::Dead) {
                return; // the getter killed it
            }
            record.phase = Phase::Running;
            record.elapsed = 0.0f;
        }
        record.elapsed += time;
        // A duration of 0 fails this test even when elapsed is 0, so the division below never sees
        // it.
        if (record.elapsed < spec.duration_) {
            write(record, ease(spec.ease_, record.elapsed / spec.duration_));
            return;
        }
        time = record.elapsed - std::max(spec.duration_, 0.0f);
        finishStep(record);
    }
}

// Puts the value exactly on its target, runs the step's callback and loads the next step;
// advance carries the left-over time into it.
void TweenSystem::finishStep(Record& record) {
    TweenSpec& spec = record.spec;
    if (spec.channels_ > 0 && !spec.set_(spec.to_.data())) {
        retire(record);
        return;
    }
    if (record.phase == Phase::Dead) {
        return; // the setter killed it
    }
    // Taken out of the spec first, because the callback may kill this record or start other tweens
    // while it runs.
    TweenCallback complete = std::move(spec.complete_);
    // Decided before the callback runs. A sequence on its last step is retired first, so an append
    // from that step's callback returns false; with a step still queued, the callback can append
    // more.
    const bool hasNext = record.steps && record.steps->next < record.steps->items.size();
    if (!hasNext) {
        retire(record); // so that the handle reads as finished inside the callback
    }
    if (complete) {
        complete();
    }
    if (record.phase == Phase::Dead) {
        return;
    }
    // Back to Waiting, so the new step serves its own delay and reads its own start value, which
    // sees what the previous step wrote.
    record.spec = std::move(record.steps->items[record.steps->next++]);
    record.phase = Phase::Waiting;
    record.elapsed = 0.0f;
}

void TweenSystem::write(Record& record, float progress) {
    const TweenSpec& spec = record.spec;
    if (spec.channels_ == 0) {
        return;
    }
    float values[4];
    if (spec.mix_ != nullptr) {
        spec.mix_(record.from.data(), spec.to_.data(), progress, values);
    } else {
        for (std::size_t c = 0; c < spec.channels_; ++c) {
            // From 10 to 20 at progress 0.25 gives 12.5. The blend itself does not clamp progress.
            values[c] = record.from[c] + (spec.to_[c] - record.from[c]) * progress;
        }
    }
    if (!record.spec.set_(values)) {
        retire(record);
    }
}

// Drops dead records keeping the start order, then lets in those started during the update.
void TweenSystem::compact() {
    if (std::exchange(anyRetired_, false)) {
        dropRetired();
    }
    // Runs after the dead are dropped, so newcomers land behind the survivors and start order
    // holds. The new index replaces one carrying kPendingBit; a record killed while pending is
    // simply not moved over.
    for (Record& record : pending_) {
        if (record.phase != Phase::Dead) {
            slots_[record.slot].index = static_cast<std::uint32_t>(records_.size());
            records_.push_back(std::move(record));
        }
    }
    pending_.clear();
}

void TweenSystem::dropRetired() {
    auto firstDead = std::find_if(records_.begin(), records_.end(),
                                  [](const Record& record) { return record.phase == Phase::Dead; });
    auto kept = static_cast<std::size_t>(firstDead - records_.begin());
    // Slides survivors down over the gaps. With A, dead, C, kept starts at 1, C moves to position
    // 1 and its slot is pointed there, and the last element is erased.
    for (std::size_t i = kept; i < records_.size(); ++i) {
        if (records_[i].phase == Phase::Dead) {
            continue;
        }
        if (kept != i) {
            records_[kept] = std::move(records_[i]);
        }
        slots_[records_[kept].slot].index = static_cast<std::uint32_t>(kept);
        ++kept;
    }
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(kept), records_.end());
}

} // namespace platform
