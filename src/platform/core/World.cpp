/*
 * Holds the scene's objects, tracks their components and drives both through each frame. Both are
 * reached through slots with an index and a generation, so a handle kept after its target is freed
 * resolves to null. A component goes from wake() through enableLive() and the start queue into the
 * tick lists, and disableLive() takes it out again. step() advances time, runs the phases in a set
 * order and applies queued destruction near the end, so destroy() leaves an object in place for
 * the rest of the frame.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "platform/core/Assert.h"

namespace platform {
namespace {

// Caps the catch-up work, since a slow frame would otherwise ask for more steps, which would make
// the next frame slower still.
constexpr int kMaxFixedStepsPerFrame = 8;
// Lets a sum of deltas that falls short of a step or a deadline by rounding alone still count.
constexpr double kStepTolerance = 1e-9;

} // namespace

namespace detail {

// A null world gives a null result, while the worldOf and handleOf helpers below need a non-null
// pointer.
GameObject* resolveObject(const World* world, Handle handle) { return world ? world->resolveObject(handle) : nullptr; }
Component* resolveComponent(const World* world, Handle handle) {
    return world ? world->resolveComponent(handle) : nullptr;
}
const World* worldOf(const GameObject* object) { return &object->world(); }
const World* worldOf(const Component* component) { return &component->world(); }
Handle handleOf(const GameObject* object) { return object->handle(); }
Handle handleOf(const Component* component) { return component->handle(); }

} // namespace detail

World::World() : routines_(*this) {}

World::~World() {
    for (GameObject* root : roots_) {
        markForDestruction(*root);
    }
    applyDestruction();
    routines_.collect();
    systems_.clear();
}

// ---------------------------------------------------------------- objects

GameObject& World::createObject(std::string name, GameObject* parent) {
    // Reuses a freed slot when there is one. The slot's generation was raised on release, so
    // handles to the former occupant do not match the new object.
    std::uint32_t index;
    if (!freeObjectSlots_.empty()) {
        index = freeObjectSlots_.back();
        freeObjectSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(objectSlots_.size());
        objectSlots_.emplace_back();
    }
    auto& slot = objectSlots_[index];
    slot.object = std::make_unique<GameObject>(*this, Handle{index, slot.generation}, std::move(name));
    GameObject& object = *slot.object;
    ++liveObjects_;
    // Slot indexes are reused, so only this rising number tells which object was created first;
    // the tag searches order by it.
    object.serial_ = nextSerial_++;
    addToTagIndex(object);
    if (parent) {
        parent->transform().children_.push_back(&object);
        object.transform().parent_ = parent;
        // A child made under an inactive parent starts inactive, so components attached to it are
        // not woken until the parent is activated.
        object.activeInHierarchy_ = parent->activeInHierarchy();
    } else {
        roots_.push_back(&object);
    }
    return object;
}

GameObject* World::resolveObject(Handle handle) const {
    // The index is checked before the slot is read; the generation then tells the present occupant
    // from earlier ones.
    if (handle.isNull() || handle.index >= objectSlots_.size()) {
        return nullptr;
    }
    const auto& slot = objectSlots_[handle.index];
    return slot.generation == handle.generation ? slot.object.get() : nullptr;
}

Component* World::resolveComponent(Handle handle) const {
    if (handle.isNull() || handle.index >= componentSlots_.size()) {
        return nullptr;
    }
    const auto& slot = componentSlots_[handle.index];
    return slot.generation == handle.generation ? slot.component : nullptr;
}

// Stores a handle, not a pointer, so an object freed by other means before its turn simply fails
// to resolve. A delay of zero or less means the next applyDestruction().
void World::destroy(GameObject& object, double delay) {
    if (delay > 0) {
        delayedDestroy_.push_back(PendingDestroy{object.handle(), time_.time + delay});
    } else {
        destroyNow_.push_back(object.handle());
    }
}

void World::destroy(Component& component) { componentsToDestroy_.push_back(&component); }

void World::keepAcrossScenes(GameObject& object) {
    if (object.transform().parent() != nullptr) {
        // unloadSceneObjects() looks at the flag on roots only, so a child has to leave its parent
        // to be kept.
        object.transform().setParent(nullptr, true);
    }
    object.keepAcrossScenes_ = true;
}

bool World::requestEndOfFrameAction(std::function<void()> action) {
    // There is room for one action per frame: the first request wins and later ones get false.
    if (endOfFrameAction_) {
        return false;
    }
    endOfFrameAction_ = std::move(action);
    return true;
}

// Lists parents before their children, in child order. A root A with children B and C, where B has
// a child D, gives A, B, D, C.
void World::collectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* object = stack.back();
        stack.pop_back();
        out.push_back(object);
        const auto& children = object->transform().children();
        // Pushed in reverse so that the first child is popped first.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

void World::discard(GameObject& root) { discard(std::vector<GameObject*>{&root}); }

// Frees whole trees at once, without onDestroy; components that are still live do get onDisable.
// No root may be listed twice or lie inside another's tree, or its objects would be released
// twice.
void World::discard(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> doomed;
    for (GameObject* root : roots) {
        collectSubtree(*root, doomed);
    }
    for (GameObject* object : doomed) {
        object->destroyRequested_ = true;
    }
    const std::unordered_set<const GameObject*> doomedRoots(roots.begin(), roots.end());
    std::erase_if(roots_, [&](const GameObject* object) { return doomedRoots.count(object) != 0; });
    // Parents outside the doomed trees must drop their pointers before the objects go.
    for (GameObject* root : roots) {
        if (GameObject* parent = root->transform().parent()) {
            parent->transform().removeChild(root);
        }
    }
    // Backwards, so children are released before their parents.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        releaseObject(**it);
    }
}

// Active objects, depth first in child order, until VISIT returns true.
template <class Visit>
void World::visitActive(Visit visit) const {
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* object = stack.back();
        stack.pop_back();
        if (!object->activeInHierarchy() || object->destroyRequested()) {
            // Skipping the object also skips its subtree, as its children are never pushed.
            continue;
        }
        if (visit(*object)) {
            return;
        }
        const auto& children = object->transform().children();
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

GameObject* World::findObject(std::string_view name) const {
    GameObject* found = nullptr;
    visitActive([&](GameObject& object) {
        // Returning true ends the walk, so of several namesakes the first in depth-first order is
        // found.
        found = object.name() == name ? &object : nullptr;
        return found != nullptr;
    });
    return found;
}

namespace {

// The tag index also holds inactive and doomed objects, so each lookup has to filter.
bool searchable(const GameObject* object) { return object->activeInHierarchy() && !object->destroyRequested(); }

} // namespace

std::vector<GameObject*> World::findObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> found;
    if (auto bucket = byTag_.find(tag); bucket != byTag_.end()) {
        std::ranges::copy_if(bucket->second, std::back_inserter(found), searchable);
        // Removal swaps entries around within a bucket, so creation order has to be restored from
        // the serial numbers.
        std::ranges::sort(found, {}, [](const GameObject* object) { return object->serial_; });
    }
    return found;
}

GameObject* World::findObjectWithTag(std::string_view tag) const {
    GameObject* first = nullptr;
    if (auto bucket = byTag_.find(tag); bucket != byTag_.end()) {
        for (GameObject* object : bucket->second) {
            // Picks the lowest serial in one pass, which gives the same object as the first
            // element of findObjectsWithTag() without building a list.
            if (searchable(object) && (first == nullptr || object->serial_ < first->serial_)) {
                first = object;
            }
        }
    }
    return first;
}

void World::retag(GameObject& object, std::string tag) {
    // Must happen before the tag changes, because the old tag is the key to the bucket that holds
    // the object.
    removeFromTagIndex(object);
    object.tag_ = std::move(tag);
    addToTagIndex(object);
}

void World::addToTagIndex(GameObject& object) {
    auto bucket = byTag_.find(object.tag_);
    if (bucket == byTag_.end()) {
        bucket = byTag_.emplace(object.tag_, std::vector<GameObject*>{}).first;
    }
    object.tagSlot_ = static_cast<std::uint32_t>(bucket->second.size());
    bucket->second.push_back(&object);
}

void World::removeFromTagIndex(GameObject& object) {
    auto bucket = byTag_.find(object.tag_);
    check(bucket != byTag_.end() && bucket->second[object.tagSlot_] == &object, "an object missing from the tag index");
    std::vector<GameObject*>& holders = bucket->second;
    // Swap-and-pop: the last holder fills the gap and takes over its slot number, so removal needs
    // no search or shifting. When the object is itself the last, it is copied onto itself and
    // popped.
    holders[object.tagSlot_] = holders.back();
    holders[object.tagSlot_]->tagSlot_ = object.tagSlot_;
    holders.pop_back();
}

// ---------------------------------------------------------------- components

Component& World::attachComponent(GameObject& object, std::unique_ptr<Component> component,
                                  const ComponentType& type, bool runCreation) {
    // Registers the component in its slot, its type bucket and its object before any hook runs, so
    // onCreate can already find it. With runCreation false, waking it is left to a later
    // runCreation() or activation.
    std::uint32_t index;
    if (!freeComponentSlots_.empty()) {
        index = freeComponentSlots_.back();
        freeComponentSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(componentSlots_.size());
        componentSlots_.emplace_back();
    }
    Component& attached = *component;
    attached.owner_ = &object;
    attached.type_ = &type;
    attached.handle_ = Handle{index, componentSlots_[index].generation};
    componentSlots_[index].component = &attached;
    // Type ids index the table directly, so it grows to fit the highest id attached so far.
    if (byType_.size() <= type.id) {
        byType_.resize(type.id + 1);
    }
    attached.typeBucketSlot_ = static_cast<std::uint32_t>(byType_[type.id].size());
    byType_[type.id].push_back(&attached);
    object.components_.push_back(std::move(component));
    if (runCreation && object.activeInHierarchy()) {
        wake(attached);
    }
    return attached;
}

const std::vector<Component*>& World::bucket(std::uint32_t typeId) const {
    static const std::vector<Component*> empty;
    // A type that has had no component yet may lie beyond the table. Attaching or releasing
    // components changes the bucket, so do not walk it across calls that do either.
    return typeId < byType_.size() ? byType_[typeId] : empty;
}

void World::runCreation(const std::vector<GameObject*>& objects) {
    // Creation calls of a whole file run only after every object in it exists.
    std::vector<GameObject*> order;
    for (GameObject* object : objects) {
        collectSubtree(*object, order);
    }
    // An earlier creation hook may destroy a later object, and a Ref then yields null where a raw
    // pointer would dangle.
    std::vector<Ref<GameObject>> refs(order.begin(), order.end());
    for (auto& ref : refs) {
        GameObject* object = ref.get();
        if (!object || !object->activeInHierarchy()) {
            continue;
        }
        // Indexed because onCreate may attach more components to this object. Those are visited
        // too, and wake() does nothing for one already created and live.
        for (std::size_t i = 0; i < object->components_.size(); ++i) {
            wake(*object->components_[i]);
        }
    }
}

// Brings a component as far as its state allows and may be called repeatedly. onCreate runs once,
// even for a disabled component; onEnable only when it is enabled on an active object.
void World::wake(Component& component) {
    if (component.destroyRequested_) {
        return;
    }
    if (!component.created_) {
        component.created_ = true;
        component.onCreate();
    }
    // Read after onCreate, which may itself have disabled the component or deactivated its object.
    if (component.enabled_ && !component.live_ && component.owner_->activeInHierarchy()) {
        enableLive(component);
    }
}

void World::enableLive(Component& component) {
    // Set before onEnable, so a component that disables itself there is seen as live and properly
    // taken out again.
    component.live_ = true;
    // The queued flag prevents a second entry when a component is switched off and on before its
    // start call.
    if (!component.started_ && !component.startQueued_) {
        component.startQueued_ = true;
        pendingStart_.push_back(component.handle_);
    }
    // Only a started component ticks. A new one joins the lists from runStartSteps(), so it gets
    // no update before onStart.
    if (component.started_) {
        addToTickLists(component);
    }
    component.onEnable();
}

void World::addToTickLists(Component& component) {
    // The negative slot test makes repeated calls harmless; a component sits in each list at most
    // once.
    if (component.type_->flags.update && component.updateSlot_ < 0) {
        component.updateSlot_ = static_cast<std::int32_t>(updateList_.size());
        updateList_.push_back(&component);
    }
    if (component.type_->flags.lateUpdate && component.lateUpdateSlot_ < 0) {
        component.lateUpdateSlot_ = static_cast<std::int32_t>(lateUpdateList_.size());
        lateUpdateList_.push_back(&component);
    }
}

void World::disableLive(Component& component) {
    component.live_ = false;
    if (component.updateSlot_ >= 0) {
        // Leaves a hole instead of erasing, because dispatchUpdates() may be walking this list.
        // compact() closes the holes after the walk.
        updateList_[static_cast<std::size_t>(component.updateSlot_)] = nullptr;
        component.updateSlot_ = -1;
        updateListHasHoles_ = true;
    }
    if (component.lateUpdateSlot_ >= 0) {
        lateUpdateList_[static_cast<std::size_t>(component.lateUpdateSlot_)] = nullptr;
        component.lateUpdateSlot_ = -1;
        lateUpdateListHasHoles_ = true;
    }
    // Called last, when the component is already out of both lists, so the hook may enable it
    // again and get new slots.
    component.onDisable();
}

void World::setComponentEnabled(Component& component, bool enabled) {
    if (component.enabled_ == enabled) {
        return;
    }
    component.enabled_ = enabled;
    // On an inactive object only the wish is stored, and wake() honours it on activation.
    // Disabling a component does not stop its routines here, unlike deactivating its object.
    if (!component.owner_->activeInHierarchy() || component.destroyRequested_) {
        return;
    }
    if (enabled) {
        wake(component);
    } else if (component.live_) {
        disableLive(component);
    }
}

void World::setObjectActive(GameObject& object, bool active) {
    if (object.activeSelf_ == active) {
        return;
    }
    object.activeSelf_ = active;
    refreshActiveInHierarchy(object);
}

void World::refreshActiveInHierarchy(GameObject& object) {
    GameObject* parent = object.transform().parent();
    bool nowActive = object.activeSelf_ && (!parent || parent->activeInHierarchy_);
    // Children depend only on this object's effective state, so if that is unchanged nothing below
    // it changes. Setting activeSelf_ under an inactive parent ends here.
    if (nowActive == object.activeInHierarchy_) {
        return;
    }
    object.activeInHierarchy_ = nowActive;
    // The hooks below may cause this object to be freed; the loops and the code after them test
    // the reference before going on.
    Ref<GameObject> keep(&object);
    if (nowActive) {
        for (std::size_t i = 0; i < object.components_.size() && keep; ++i) {
            wake(*object.components_[i]);
        }
    } else {
        for (std::size_t i = 0; i < object.components_.size() && keep; ++i) {
            if (object.components_[i]->live_) {
                disableLive(*object.components_[i]);
            }
        }
        // After the disable hooks, so that routines started from onDisable are stopped as well.
        routines_.stopOwnedByObject(object.handle());
    }
    if (!keep) {
        return;
    }
    // A copy, because hooks may add, remove or reparent children during the loop.
    auto children = object.transform().children();
    for (GameObject* child : children) {
        refreshActiveInHierarchy(*child);
    }
}

// ---------------------------------------------------------------- physics reports

template <class Send>
void World::sendToComponents(GameObject& object, Send send) {
    if (!object.activeInHierarchy() || object.destroyRequested()) {
        return;
    }
    // Taken before the first call, since a hook may attach or free components while the list is
    // walked. Components attached meanwhile miss this report.
    std::vector<Ref<Component>> targets;
    targets.reserve(object.components_.size());
    for (const auto& component : object.components_) {
        targets.emplace_back(component.get());
    }
    for (auto& target : targets) {
        Component* component = target.get();
        // Tested again for each target, because an earlier hook may have disabled it or
        // deactivated the whole object.
        if (component && component->live_ && !component->destroyRequested_) {
            send(*component);
        }
    }
}

void World::sendTriggerEnter(GameObject& object, const Contact& other) {
    sendToComponents(object, [&](Component& c) { c.onTriggerEnter(other); });
}

void World::sendCollisionEnter(GameObject& object, const Contact& other) {
    sendToComponents(object, [&](Component& c) { c.onCollisionEnter(other); });
}

void World::sendCollisionExit(GameObject& object, const Contact& other) {
    sendToComponents(object, [&](Component& c) { c.onCollisionExit(other); });
}

void World::noteMoved(GameObject& object) { moved_.push_back(object.handle()); }

std::vector<Handle> World::takeMovedObjects() {
    std::vector<Handle> moved;
    moved.swap(moved_);
    // Clearing the flags lets the next move queue the object again. The list may still hold
    // handles of objects freed since, so callers must resolve each one.
    for (Handle handle : moved) {
        if (GameObject* object = resolveObject(handle)) {
            object->transform().queuedAsMoved_ = false;
        }
    }
    return moved;
}

// ---------------------------------------------------------------- systems

WorldSystem* World::findSystemByType(std::type_index type) const {
    for (const auto& [key, system] : systems_) {
        if (key == type) {
            return system.get();
        }
    }
    return nullptr;
}

void World::addSystem(std::type_index type, std::unique_ptr<WorldSystem> system) {
    // Keeps systems sorted by order(). The upper bound puts a new system after those of equal
    // order, so ties run in the order they were added.
    auto position = std::upper_bound(systems_.begin(), systems_.end(), system->order(),
                                     [](int order, const auto& entry) { return order < entry.second->order(); });
    systems_.insert(position, {type, std::move(system)});
}

// ---------------------------------------------------------------- the frame

void World::step(double deltaSeconds, const InputFrame& input) {
    time_.deltaTime = deltaSeconds;
    // Time moves on before anything runs, so every phase of the frame sees the same new time and
    // frame number.
    time_.time += deltaSeconds;
    ++time_.frameCount;
    input_.setFrame(input);

    fixedAccumulator_ += deltaSeconds;
    int steps = 0;
    // With a fixed step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over to the next
    // frame.
    while (fixedAccumulator_ + kStepTolerance >= time_.fixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        ++steps;
        for (std::size_t i = 0; i < systems_.size(); ++i) {
            systems_[i].second->fixedStep(time_.fixedDeltaTime);
        }
    }
    if (steps == kMaxFixedStepsPerFrame) {
        // With a fixed step of 0.02, a one-second stall runs 8 steps, using 0.16, and the
        // remaining 0.84 is cut to 0.02.
        fixedAccumulator_ = std::min(fixedAccumulator_, time_.fixedDeltaTime); // a stall: drop the backlog
    }

    // Before the updates, so a component that starts now also gets its first update in this frame.
    runStartSteps();
    dispatchUpdates(updateList_, false);
    routines_.resumeTimed();
    routines_.fireDelayedCalls();
    for (std::size_t i = 0; i < systems_.size(); ++i) {
        systems_[i].second->animate(deltaSeconds);
    }
    dispatchUpdates(lateUpdateList_, true);
    for (std::size_t i = 0; i < systems_.size(); ++i) {
        systems_[i].second->render();
    }
    routines_.resumeEndOfFrame();
    applyDestruction();
    if (endOfFrameAction_) {
        // Moved out and cleared before the call, so the action may request another one for the
        // next frame. It runs last, when the queued destruction is done.
        auto action = std::move(endOfFrameAction_);
        endOfFrameAction_ = nullptr;
        action();
    }
}

void World::runStartSteps() {
    std::vector<Handle> queued;
    // Components queued by a start hook land in the emptied member list and start on the next
    // frame.
    queued.swap(pendingStart_);
    for (Handle handle : queued) {
        Component* component = resolveComponent(handle);
        if (!component || component->destroyRequested_) {
            continue;
        }
        // startQueued_ stays true here, so enabling the component later does not queue it a second
        // time.
        if (!component->live_) {
            pendingStart_.push_back(handle); // starts once it is enabled again
            continue;
        }
        component->startQueued_ = false;
        // Set before onStart, so switching the component off and on inside the hook does not queue
        // another start.
        component->started_ = true;
        component->onStart();
        if (component->live_ && resolveComponent(handle) == component) {
            addToTickLists(*component);
        }
    }
}

void World::dispatchUpdates(std::vector<Component*>& list, bool late) {
    // Components that join during the walk are appended past this count and first tick on the next
    // frame. The list does not shrink before compact(), so the indexes hold.
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (Component* component = list[i]) {
            if (late) {
                component->onLateUpdate();
            } else {
                component->onUpdate();
            }
        }
    }
    compact(list, late);
}

void World::compact(std::vector<Component*>& list, bool late) {
    bool& holes = late ? lateUpdateListHasHoles_ : updateListHasHoles_;
    if (!holes) {
        return;
    }
    holes = false;
    std::erase(list, nullptr);
    // Erasing the holes shifts the later entries, so each component must learn its new index, or
    // disableLive() would blank another's entry.
    for (std::size_t i = 0; i < list.size(); ++i) {
        (late ? list[i]->lateUpdateSlot_ : list[i]->updateSlot_) = static_cast<std::int32_t>(i);
    }
}

// ---------------------------------------------------------------- destruction

void World::markForDestruction(GameObject& object) {
    if (object.destroyRequested_) {
        return;
    }
    // From now on searches and contact reports pass the object over.
    object.destroyRequested_ = true;
    for (GameObject* child : object.transform().children()) {
        markForDestruction(*child);
    }
}

// Works in rounds: each takes the queued requests, runs hooks while the objects still exist, and
// only then unlinks and frees them. It frees memory immediately, so it must not be called from a
// hook or routine of something it may remove.
void World::applyDestruction() {
    for (auto& pending : delayedDestroy_) {
        if (pending.at <= time_.time + kStepTolerance) {
            destroyNow_.push_back(pending.object);
            // The null handle marks the entry as handed over, so the erase below removes it.
            pending.object = {};
        }
    }
    std::erase_if(delayedDestroy_, [](const PendingDestroy& p) { return p.object.isNull(); });

    // Destruction hooks may ask for more destruction: loop until nothing is left.
    while (!destroyNow_.empty() || !componentsToDestroy_.empty()) {
        std::vector<Handle> requested;
        // Requests made by hooks go to the emptied queue and are handled in the next round.
        requested.swap(destroyNow_);
        std::vector<GameObject*> doomedRoots;
        for (Handle handle : requested) {
            GameObject* object = resolveObject(handle);
            // A handle requested twice finds the flag already set and adds no second root.
            if (object && !object->destroyRequested_) {
                markForDestruction(*object);
                doomedRoots.push_back(object);
            }
        }
        std::vector<Component*> doomedComponents;
        doomedComponents.swap(componentsToDestroy_);

        // Hooks first, while everything still resolves.
        std::vector<GameObject*> doomed;
        for (GameObject* root : doomedRoots) {
            collectSubtree(*root, doomed);
        }
        for (GameObject* object : doomed) {
            routines_.stopOwnedByObject(object->handle());
            // All components of an object are disabled before any of them gets onDestroy.
            for (const auto& component : object->components_) {
                if (component->live_) {
                    disableLive(*component);
                }
            }
            for (const auto& component : object->components_) {
                // A component on an object that was never active was not created, so it gets no
                // onDestroy either.
                if (component->created_) {
                    component->onDestroy();
                }
            }
        }
        for (Component* component : doomedComponents) {
            if (resolveComponent(component->handle_) != component || component->destroyRequested_) {
                continue;
            }
            if (component->live_) {
                disableLive(*component);
            }
            if (component->created_) {
                component->onDestroy();
            }
            component->destroyRequested_ = true;
            routines_.stopOwnedBy(component->handle_);
        }
        // Destroying a coroutine frame runs the destructors of its locals, which may refer to
        // doomed objects, so this comes before the objects are freed.
        routines_.collect();

        // Then unlink and free.
        std::erase_if(roots_, [](GameObject* o) { return o->destroyRequested_; });
        for (GameObject* root : doomedRoots) {
            // A parent that is doomed too needs no unlinking, as its child list goes with it.
            if (GameObject* parent = root->transform().parent(); parent && !parent->destroyRequested_) {
                parent->transform().removeChild(root);
            }
        }
        for (Component* component : doomedComponents) {
            if (!component->destroyRequested_ || resolveComponent(component->handle_) != component) {
                continue;
            }
            GameObject& owner = *component->owner_;
            releaseComponent(*component);
            std::erase_if(owner.components_, [&](const auto& c) { return c.get() == component; });
        }
        // Children come after their parents in the list, so walking it backwards frees them first.
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
            releaseObject(**it);
        }
    }
}

void World::releaseComponent(Component& component) {
    if (component.live_) {
        disableLive(component);
    }
    auto& typeBucket = byType_[component.type_->id];
    std::uint32_t slot = component.typeBucketSlot_;
    // The last component of the type fills the gap and takes over its slot number, as in the tag
    // index.
    typeBucket[slot] = typeBucket.back();
    typeBucket[slot]->typeBucketSlot_ = slot;
    typeBucket.pop_back();
    auto& componentSlot = componentSlots_[component.handle_.index];
    componentSlot.component = nullptr;
    // Raising the generation makes existing handles to the component stale, including one still
    // waiting in pendingStart_.
    ++componentSlot.generation;
    freeComponentSlots_.push_back(component.handle_.index);
}

void World::releaseObject(GameObject& object) {
    for (const auto& component : object.components_) {
        releaseComponent(*component);
    }
    object.components_.clear();
    removeFromTagIndex(object);
    auto& slot = objectSlots_[object.handle().index];
    ++slot.generation;
    freeObjectSlots_.push_back(object.handle().index);
    --liveObjects_;
    // Comes last because it frees the object that the reference points to. The handle is already
    // stale, so it no longer resolves while the destructor runs.
    slot.object.reset();
}

void World::unloadSceneObjects(const std::vector<GameObject*>& spare) {
    for (std::size_t i = 0; i < systems_.size(); ++i) {
        // Systems are told first, while the objects of the old scene still exist.
        systems_[i].second->sceneUnloading();
    }
    std::unordered_set<const GameObject*> spared(spare.begin(), spare.end());
    for (GameObject* root : roots_) {
        // Only roots are tested, so a child named in spare does not survive its root.
        if (!root->keepAcrossScenes_ && !spared.count(root)) {
            destroyNow_.push_back(root->handle());
        }
    }
    // Destroys at once instead of at the end of the frame, so the old objects are gone when this
    // returns.
    applyDestruction();
}

} // namespace platform
