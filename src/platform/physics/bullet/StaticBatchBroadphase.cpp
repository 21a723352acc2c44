#include "platform/physics/bullet/StaticBatchBroadphase.h"

#include <algorithm>
#include <new>

namespace platform {
namespace {

// A batch this large, or a quarter of the static tree at its last rebuild, rebuilds the tree;
// smaller ones are inserted. Inserted bodies count towards the next rebuild, so a stream of
// spawned props cannot grow the tree into a chain for long.
constexpr std::size_t kRebuildMinimum = 256;

// Bullet's own tree code allocates and frees nodes this way, so its remove() and clear() can
// free ours.
btDbvtNode* newNode() { return new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode(); }

btScalar centreOn(const btDbvtNode* leaf, int axis) { return leaf->volume.Mins()[axis] + leaf->volume.Maxs()[axis]; }

int idOf(const btDbvtNode* leaf) { return static_cast<const btDbvtProxy*>(leaf->data)->m_uniqueId; }

// Median split along the widest spread of centres, ties broken by proxy id: the tree depends
// only on the set of leaves, never on their order or addresses.
btDbvtNode* buildTopDown(btDbvtNode** first, btDbvtNode** last, btDbvtNode* parent) {
    if (last - first == 1) {
        (*first)->parent = parent;
        return *first;
    }
    btVector3 low = (*first)->volume.Mins() + (*first)->volume.Maxs();
    btVector3 high = low;
    for (btDbvtNode** leaf = first + 1; leaf != last; ++leaf) {
        const btVector3 centre = (*leaf)->volume.Mins() + (*leaf)->volume.Maxs();
        low.setMin(centre);
        high.setMax(centre);
    }
    const int axis = (high - low).maxAxis();
    btDbvtNode** middle = first + (last - first) / 2;
    std::nth_element(first, middle, last, [axis](const btDbvtNode* a, const btDbvtNode* b) {
        const btScalar ca = centreOn(a, axis);
        const btScalar cb = centreOn(b, axis);
        return ca != cb ? ca < cb : idOf(a) < idOf(b);
    });
    btDbvtNode* node = newNode();
    node->parent = parent;
    node->childs[0] = buildTopDown(first, middle, node);
    node->childs[1] = buildTopDown(middle, last, node);
    Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
    return node;
}

// Same list discipline as Bullet's stage lists.
void listAppend(btDbvtProxy* item, btDbvtProxy*& list) {
    item->links[0] = nullptr;
    item->links[1] = list;
    if (list) {
        list->links[0] = item;
    }
    list = item;
}

struct Pairing : btDbvt::ICollide {
    btDbvtBroadphase* broadphase = nullptr;
    btDbvtProxy* proxy = nullptr;

    void Process(const btDbvtNode* leaf) override {
        auto* other = static_cast<btDbvtProxy*>(leaf->data);
        if (other != proxy) {
            // The pair cache orders the two by unique id, not by address.
            broadphase->m_paircache->addOverlappingPair(proxy, other);
            ++broadphase->m_newpairs;
        }
    }
};

} // namespace

StaticBatchBroadphase::StaticBatchBroadphase() {
    // The stock broad phase re-balances its static tree a little on every step for a long while
    // after any static body came or moved, by comparing node addresses; the batches replace it.
    m_fupdates = 0;
}

btBroadphaseProxy* StaticBatchBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                                      int shapeType, void* userPtr, int collisionFilterGroup,
                                                      int collisionFilterMask, btDispatcher* dispatcher) {
    const auto* object = static_cast<const btCollisionObject*>(userPtr);
    if (!object || !object->isStaticObject()) {
        return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                             collisionFilterMask, dispatcher);
    }
    auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16))
        btDbvtProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    proxy->m_uniqueId = ++m_gid;
    proxy->stage = STAGECOUNT;
    proxy->leaf = nullptr; // waiting: in no tree, no stage list and no pair
    waiting_.push_back({proxy->m_uniqueId, proxy});
    return proxy;
}

void StaticBatchBroadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    if (proxy->leaf) {
        btDbvtBroadphase::destroyProxy(proxy, dispatcher);
        return;
    }
    const auto found = std::lower_bound(waiting_.begin(), waiting_.end(), proxy->m_uniqueId,
                                        [](const Waiting& w, int id) { return w.id < id; });
    if (found != waiting_.end() && found->proxy == proxy) {
        found->proxy = nullptr;
    }
    btAlignedFree(proxy);
}

void StaticBatchBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                    btDispatcher* dispatcher) {
    ++boxUpdates_;
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    if (proxy->leaf) {
        btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
        return;
    }
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
}

void StaticBatchBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                                    btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                                    const btVector3& aabbMax) {
    flush();
    btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
}

void StaticBatchBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                                     btBroadphaseAabbCallback& callback) {
    flush();
    btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
}

void StaticBatchBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    flush();
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
    m_fixedleft = 0; // see m_fupdates
}

void StaticBatchBroadphase::flush() {
    if (waiting_.empty()) {
        return;
    }
    std::vector<btDbvtProxy*> batch;
    batch.reserve(waiting_.size());
    for (const Waiting& w : waiting_) {
        if (w.proxy) {
            batch.push_back(w.proxy);
        }
    }
    waiting_.clear();
    if (batch.empty()) {
        return;
    }
    if (insertedSinceBuild_ + batch.size() >= std::max(kRebuildMinimum, leavesAtBuild_ / 4)) {
        rebuildWith(batch);
    } else {
        for (btDbvtProxy* proxy : batch) {
            proxy->leaf = m_sets[FIXED_SET].insert(btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax), proxy);
        }
        insertedSinceBuild_ += batch.size();
    }
    Pairing pairing;
    pairing.broadphase = this;
    for (btDbvtProxy* proxy : batch) {
        listAppend(proxy, m_stageRoots[STAGECOUNT]);
        pairing.proxy = proxy;
        m_sets[DYNAMIC_SET].collideTV(m_sets[DYNAMIC_SET].m_root, proxy->leaf->volume, pairing);
    }
}

void StaticBatchBroadphase::rebuildWith(const std::vector<btDbvtProxy*>& batch) {
    btDbvt& tree = m_sets[FIXED_SET];
    std::vector<btDbvtNode*> leaves;
    leaves.reserve(static_cast<std::size_t>(tree.m_leaves) + batch.size());
    // Iterative: a tree grown by single inserts may be deep.
    std::vector<btDbvtNode*> stack;
    if (tree.m_root) {
        stack.push_back(tree.m_root);
    }
    while (!stack.empty()) {
        btDbvtNode* node = stack.back();
        stack.pop_back();
        if (node->isleaf()) {
            leaves.push_back(node);
        } else {
            stack.push_back(node->childs[1]);
            stack.push_back(node->childs[0]);
            btAlignedFree(node);
        }
    }
    for (btDbvtProxy* proxy : batch) {
        btDbvtNode* leaf = newNode();
        leaf->volume = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
        leaf->data = proxy;
        leaf->childs[1] = nullptr;
        proxy->leaf = leaf;
        leaves.push_back(leaf);
    }
    tree.m_root = buildTopDown(leaves.data(), leaves.data() + leaves.size(), nullptr);
    tree.m_leaves = static_cast<int>(leaves.size());
    leavesAtBuild_ = leaves.size();
    insertedSinceBuild_ = 0;
}

} // namespace platform
