#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/WorldSystem.h"
#include "platform/tween/TweenHandle.h"
#include "platform/tween/TweenSpec.h"

namespace platform {

// Owns every running tween and tween sequence and advances them once a frame.
//
// A tween starts by itself (its first update is the next call of update) and is discarded
// when it reaches its target. A sequence plays its steps back to back, carrying left-over
// frame time from one step into the next, so instant steps and pauses keep the timing exact;
// it is discarded after its last step and killed as one. Tweens and sequences update in the
// order they were started, so of two tweens on one value the later one writes last.
//
// Re-entrancy: tweens may be started, killed or appended to from inside setters and
// callbacks; what is started there first updates on the next frame.
//
// A tween whose getter or setter reports its target gone stops quietly (no completion call);
// a sequence stops quietly with it, since its later steps drive the same things.
//
// In a World, `world.system<TweenSystem>()` is the game's one tween system, updated in the
// animation phase (after timed routines, before late frame ticks). Ready-made tweens:
// TransformTweens.h; for other engine values, tweenProperty in TweenProperty.h.
class TweenSystem : public WorldSystem {
public:
    TweenSystem() = default;
    explicit TweenSystem(World& /*world*/) {}
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // Before animators (200) and audio (300), which may read what tweens wrote.
    int order() const override { return 100; }
    void animate(double deltaSeconds) override { update(static_cast<float>(deltaSeconds)); }

    TweenHandle play(TweenSpec spec);

    // An empty sequence, playing already: append its steps before the next update (a
    // sequence still empty at an update finishes there).
    TweenHandle sequence();
    // Each returns false, and appends nothing, when `sequence` is finished, killed or no
    // sequence.
    bool append(TweenHandle sequence, TweenSpec step);
    bool appendInterval(TweenHandle sequence, float seconds);
    bool appendCallback(TweenHandle sequence, TweenCallback callback);

    // Stops it where it stands, without completing it. Finished or absent: nothing happens.
    void kill(TweenHandle handle);
    // Kills every tween given this key and every sequence with a step still to play (or
    // playing) given it.
    void killTarget(TweenTargetKey key);
    void killAll();

    bool isActive(TweenHandle handle) const;
    std::size_t activeCount() const { return activeCount_; }

    void update(float dt);

private:
    enum class Phase : std::uint8_t { Waiting, Running, Dead };

    struct Steps {
        std::vector<TweenSpec> items;
        std::size_t next = 0;
    };

    // Per-frame fields first, beside the TweenSpec's setter and target: two cache lines a frame.
    struct Record {
        Phase phase = Phase::Waiting;
        float elapsed = 0.0f;
        std::array<float, 4> from{};
        TweenSpec spec;
        std::uint32_t slot = 0;
        std::unique_ptr<Steps> steps = nullptr; // null for a plain tween
    };

    struct Slot {
        std::uint32_t generation = 0;
        std::uint32_t index = 0; // into records_, or into pending_ with kPendingBit
        bool live = false;
    };

    static constexpr std::uint32_t kPendingBit = 0x80000000u;

    TweenHandle add(Record record);
    Record* find(TweenHandle handle);
    const Record* find(TweenHandle handle) const;
    bool appendStep(TweenHandle sequence, TweenSpec step);
    void retire(Record& record);
    void advance(Record& record, float dt);
    void finishStep(Record& record);
    void write(Record& record, float progress);
    void compact();
    void dropRetired();

    std::vector<Record> records_;
    std::vector<Record> pending_; // started during update, joins records_ after it
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::size_t activeCount_ = 0;
    bool updating_ = false;
    bool anyRetired_ = false; // records_ holds dead records for dropRetired
};

} // namespace platform
