#pragma once

// Private to the physics backend: never included by a public header.

#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Bullet's tree broad phase taking static bodies in batches. The stock one inserts every new
// proxy into its dynamic tree at once and moves the settled ones into its static tree two steps
// later, one by one; bodies arriving in path order (a level) grow both trees into chains as deep
// as the level is long, so loading is quadratic. Here a new static body waits for the next step
// or query, and the waiting ones go straight into the static tree: a large batch rebuilds it
// top-down, a small one (a spawned prop) is inserted.
//
// Relies on the world's pair filter dropping static pairs: waiting bodies are paired with the
// dynamic tree only, where every moving body lives (its box is refreshed on every step).
class StaticBatchBroadphase : public btDbvtBroadphase {
public:
    StaticBatchBroadphase();

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;

    // Puts the waiting static bodies into the static tree and pairs them with moving bodies.
    void flush();
    // Calls of setAabb so far, waiting bodies included.
    std::uint64_t boxUpdates() const { return boxUpdates_; }

private:
    struct Waiting {
        int id;             // the proxy's unique id: ascending, so removal can search
        btDbvtProxy* proxy; // null once removed before the flush
    };

    void rebuildWith(const std::vector<btDbvtProxy*>& batch);

    std::vector<Waiting> waiting_;
    std::size_t insertedSinceBuild_ = 0;
    std::size_t leavesAtBuild_ = 0;
    std::uint64_t boxUpdates_ = 0;
};

} // namespace platform
