#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Registration.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/WorldSystem.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace platform {

// The running game: every scene object, the frame loop and the engine systems, on one
// frame thread. A frame runs, in order:
//   input → fixed physics steps (reports delivered during them) → start steps of new
//   components → frame ticks → timed routines and delayed calls → tweens/animation/audio →
//   late frame ticks → render → end-of-frame waits → deferred destruction → scene switch.
// Structural changes asked during dispatch (spawn, destroy, enable) are safe: destruction
// takes effect at the end of the frame; new components start at the next start step.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- objects
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // Destroys OBJECT and its children at the end of the frame DELAY seconds from now.
    void destroy(GameObject& object, double delay = 0);
    void destroy(Component& component);
    // Keeps OBJECT, and only it, through scene changes: a child is first moved to the root
    // (keeping its world pose), so its siblings and parents still go with their scene.
    void keepAcrossScenes(GameObject& object);
    // Frees ROOT and its subtree at once, with no calls: for objects a failed load made,
    // none of whose components ever had a call.
    void discard(GameObject& root);
    // The same for many disjoint subtrees at once, unlinked from the root list in one pass:
    // undoing a large load stays linear in its size.
    void discard(const std::vector<GameObject*>& roots);
    GameObject* resolveObject(Handle handle) const;
    Component* resolveComponent(Handle handle) const;
    std::size_t objectCount() const { return liveObjects_; }
    const std::vector<GameObject*>& rootObjects() const { return roots_; }

    // --- searches (active objects only, in creation order). By tag: a look-up in the
    // index of tags, never a walk of the scene; it costs the objects that hold the tag.
    template <class T>
    T* findComponent() const;
    template <class T>
    std::vector<T*> findComponents() const;
    GameObject* findObject(std::string_view name) const;
    GameObject* findObjectWithTag(std::string_view tag) const;
    std::vector<GameObject*> findObjectsWithTag(std::string_view tag) const;

    // --- the frame
    void step(double deltaSeconds, const InputFrame& input = {});
    const FrameTime& time() const { return time_; }
    Input& input() { return input_; }
    const Input& input() const { return input_; }
    void setFixedStep(double seconds) { time_.fixedDeltaTime = seconds; }
    RoutineScheduler& routines() { return routines_; }

    template <class S>
    S& system();
    template <class S>
    S* findSystem() const;

    // --- component bookkeeping used by GameObject, Component and the scene loader
    Component& attachComponent(GameObject& object, std::unique_ptr<Component> component,
                               const ComponentType& type, bool runCreation);
    // Runs the creation calls (and enables) of everything below OBJECTS that is active and not
    // yet created: the scene loader calls it once every object of a file exists.
    void runCreation(const std::vector<GameObject*>& objects);
    void setComponentEnabled(Component& component, bool enabled);
    void setObjectActive(GameObject& object, bool active);
    void noteMoved(GameObject& object);
    // GameObject::setTag's work: moves OBJECT to the bucket of TAG.
    void retag(GameObject& object, std::string tag);
    // Objects with a move listener whose world pose changed since the last call.
    std::vector<Handle> takeMovedObjects();

    // Reports from physics to every enabled component of an active object.
    void sendTriggerEnter(GameObject& object, const Contact& other);
    void sendCollisionEnter(GameObject& object, const Contact& other);
    void sendCollisionExit(GameObject& object, const Contact& other);

    // Destroys every object not kept across scenes, nor in SPARE, at once (scene changes
    // call it at the end of a frame).
    void unloadSceneObjects(const std::vector<GameObject*>& spare = {});
    // A request, run at the end of the frame, for the scene manager. One a frame: false, and
    // nothing kept, when one is already waiting, so a later request never replaces it.
    bool requestEndOfFrameAction(std::function<void()> action);

private:
    friend class Transform;
    void detachRoot(GameObject& object) { std::erase(roots_, &object); }
    void attachRoot(GameObject& object) { roots_.push_back(&object); }

    struct ObjectSlot {
        std::unique_ptr<GameObject> object;
        std::uint32_t generation = 1;
    };
    struct ComponentSlot {
        Component* component = nullptr;
        std::uint32_t generation = 1;
    };
    // Heterogeneous look-up, so a search by tag makes no string.
    struct TagHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view tag) const { return std::hash<std::string_view>{}(tag); }
    };
    struct PendingDestroy {
        Handle object;
        double at = 0;
    };

    // ROOT and everything below it, depth first in child order.
    static void collectSubtree(GameObject& root, std::vector<GameObject*>& out);
    template <class Visit>
    void visitActive(Visit visit) const;
    void wake(Component& component);
    void enableLive(Component& component);
    void addToTickLists(Component& component);
    void disableLive(Component& component);
    void refreshActiveInHierarchy(GameObject& object);
    void runStartSteps();
    void dispatchUpdates(std::vector<Component*>& list, bool late);
    void compact(std::vector<Component*>& list, bool late);
    void applyDestruction();
    void markForDestruction(GameObject& object);
    void releaseObject(GameObject& object);
    void addToTagIndex(GameObject& object);
    void removeFromTagIndex(GameObject& object);
    void releaseComponent(Component& component);
    template <class Send>
    void sendToComponents(GameObject& object, Send send);
    WorldSystem* findSystemByType(std::type_index type) const;
    void addSystem(std::type_index type, std::unique_ptr<WorldSystem> system);
    const std::vector<Component*>& bucket(std::uint32_t typeId) const;

    std::vector<ObjectSlot> objectSlots_;
    std::vector<std::uint32_t> freeObjectSlots_;
    std::vector<ComponentSlot> componentSlots_;
    std::vector<std::uint32_t> freeComponentSlots_;
    std::vector<GameObject*> roots_;
    std::size_t liveObjects_ = 0;
    std::uint64_t nextSerial_ = 0;
    // Every live object under its tag, active or not (searches filter), in no order: a
    // removal swaps the last one into its place.
    std::unordered_map<std::string, std::vector<GameObject*>, TagHash, std::equal_to<>> byTag_;
    std::vector<std::vector<Component*>> byType_;
    std::vector<Component*> updateList_;
    std::vector<Component*> lateUpdateList_;
    bool updateListHasHoles_ = false;
    bool lateUpdateListHasHoles_ = false;
    std::vector<Handle> pendingStart_;
    std::vector<PendingDestroy> delayedDestroy_;
    std::vector<Handle> destroyNow_;
    std::vector<Component*> componentsToDestroy_;
    std::vector<Handle> moved_;
    std::vector<std::pair<std::type_index, std::unique_ptr<WorldSystem>>> systems_;
    std::function<void()> endOfFrameAction_;
    FrameTime time_;
    double fixedAccumulator_ = 0;
    Input input_;
    RoutineScheduler routines_;
};

template <class T>
T& GameObject::addComponent() {
    const ComponentType& type = componentTypeOf<T>();
    return static_cast<T&>(world_.attachComponent(*this, type.create(), type, true));
}

template <class T>
std::vector<T*> World::findComponents() const {
    std::vector<T*> found;
    for (const auto& typeBucket : byType_) {
        if (typeBucket.empty() || !dynamic_cast<T*>(typeBucket.front())) {
            continue;
        }
        for (Component* component : typeBucket) {
            if (component->gameObject().activeInHierarchy() && !component->gameObject().destroyRequested()) {
                found.push_back(static_cast<T*>(component));
            }
        }
    }
    return found;
}

template <class T>
T* World::findComponent() const {
    for (const auto& typeBucket : byType_) {
        if (typeBucket.empty() || !dynamic_cast<T*>(typeBucket.front())) {
            continue;
        }
        for (Component* component : typeBucket) {
            if (component->gameObject().activeInHierarchy() && !component->gameObject().destroyRequested()) {
                return static_cast<T*>(component);
            }
        }
    }
    return nullptr;
}

template <class S>
S& World::system() {
    if (auto* existing = findSystemByType(typeid(S))) {
        return static_cast<S&>(*existing);
    }
    auto made = std::make_unique<S>(*this);
    S& result = *made;
    addSystem(typeid(S), std::move(made));
    return result;
}

template <class S>
S* World::findSystem() const {
    return static_cast<S*>(findSystemByType(typeid(S)));
}

} // namespace platform
