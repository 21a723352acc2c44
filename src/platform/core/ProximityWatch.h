#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/WorldSystem.h"
#include "platform/math/Vec3.h"

namespace platform {

// Tells its owner once when an object comes near a point: the distance tests of pieces that
// wait for the player, without a frame tick each. Watches are filed in a grid of the ground
// plane by the area they cover, so a frame costs the watches in the one cell under each
// watched-for object, however many wait elsewhere.
//
// Checked once a frame in the animation phase, before tweens (order 50): a tween started when
// a watch fires plays from that same frame. A watch fires at most once and then ends; its
// callback may add and cancel watches. A watch whose subject is gone waits, quietly.
class ProximityWatch : public WorldSystem {
public:
    // How near counts: within RANGE in space; on the ground (x and z only); or within RANGE
    // along x and along z at once (a square).
    enum class Reach : std::uint8_t { Space, Ground, Square };

    struct Watch {
        Ref<GameObject> subject;
        Vec3 centre;
        float range = 0;
        Reach reach = Reach::Space;
        std::function<void()> onNear;
    };

    // Names a watch; one that has fired or was cancelled reads as ended.
    struct Id {
        std::uint32_t slot = 0;
        std::uint32_t generation = 0;
    };

    explicit ProximityWatch(World& world) : world_(world) {}

    int order() const override { return 50; }
    void animate(double deltaSeconds) override;

    Id add(Watch watch);
    // An ended watch, or none: nothing happens.
    void cancel(Id id);
    bool waiting(Id id) const;
    std::size_t waitingCount() const { return waitingCount_; }

private:
    struct Entry {
        Watch watch;
        std::uint32_t generation = 1;
        bool live = false;
    };
    struct CellRange {
        int x0, x1, z0, z1;
        bool wide() const;
    };

    static CellRange cellsOf(const Watch& watch);
    static std::uint64_t cellKey(int x, int z);
    static bool near(const Watch& watch, Vec3 at);
    void file(std::uint32_t slot);
    void unfile(std::uint32_t slot);
    void end(std::uint32_t slot);
    // Slots whose watch on SUBJECT is met at AT, from LIST.
    void collectMet(const std::vector<std::uint32_t>& list, const GameObject& subject, Vec3 at,
                    std::vector<std::uint32_t>& met) const;

    World& world_;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> freeSlots_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
    // Watches covering too many cells to file: checked every frame.
    std::vector<std::uint32_t> wide_;
    // Subjects with live watches, and how many each: few (usually the line alone).
    std::vector<std::pair<Handle, std::uint32_t>> subjects_;
    std::size_t waitingCount_ = 0;
};

} // namespace platform
