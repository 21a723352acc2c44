/*
 * Holds a scene object's own state and answers typed searches for its components, on itself, below
 * it or above it. Every search rests on a dynamic_cast over the owned components, so asking for a
 * base class also finds derived ones, and a component whose destruction was requested is passed
 * over. Downward searches share one recursive walk over the transform's children, while the upward
 * one follows transform parents. Results are raw pointers that own nothing.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace platform {

class ComponentType;
class World;

// A scene object: name, tag, active flag, transform and components. Made and destroyed by
// its World only; hold a Ref<GameObject> across frames.
class GameObject {
public:
    GameObject(World& world, Handle handle, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    World& world() const { return world_; }
    Handle handle() const { return handle_; }
    Ref<GameObject> ref() { return Ref<GameObject>(this); }

    const std::string& name() const { return name_; }
    // Unlike a tag, a name is changed here alone; the World is not told.
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    // The World's index of objects by tag follows the change at once.
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Deactivating disables every component below (routines stop); activating wakes them.
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    // Searches this object and its descendants, depth first, in child order.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;

    // A new component with its defaults; its creation call runs at once if the object is active.
    template <class T>
    T& addComponent();
    Component& addComponent(const ComponentType& type);

    // The raw list, which can still contain components whose destruction was requested; the typed
    // searches filter them out.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    bool destroyRequested() const { return destroyRequested_; }
    bool keptAcrossScenes() const { return keepAcrossScenes_; }

private:
    friend class World;
    friend class Transform;

    template <class T>
    void collectInChildren(std::vector<T*>& found, bool includeInactive, bool firstOnly) const;

    World& world_;
    Handle handle_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyRequested_ = false;
    bool keepAcrossScenes_ = false;
    // Creation order, for the World's searches; this object's place in its tag's bucket.
    std::uint64_t serial_ = 0;
    std::uint32_t tagSlot_ = 0;
    // Declared before components_, so it is destroyed after them: members go in reverse order.
    Transform transform_;
    // Held by pointer, so a component keeps its address when the vector grows.
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::getComponent() const {
    for (const auto& component : components_) {
        // The cast yields null for a component of another type, and the flag is read only after a
        // match. The first survivor in list order wins.
        if (auto* match = dynamic_cast<T*>(component.get()); match && !component->destroyRequested_) {
            return match;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> found;
    for (const auto& component : components_) {
        if (auto* match = dynamic_cast<T*>(component.get()); match && !component->destroyRequested_) {
            found.push_back(match);
        }
    }
    return found;
}

template <class T>
void GameObject::collectInChildren(std::vector<T*>& found, bool includeInactive, bool firstOnly) const {
    // An inactive object cuts off its whole branch, itself included, unless inactive ones were
    // asked for.
    if (!includeInactive && !activeInHierarchy_) {
        return;
    }
    for (T* match : getComponents<T>()) {
        found.push_back(match);
        if (firstOnly) {
            return;
        }
    }
    for (GameObject* child : transform_.children()) {
        child->collectInChildren(found, includeInactive, firstOnly);
        // Without this, a hit in the first child would be followed by a walk through its siblings.
        if (firstOnly && !found.empty()) {
            return;
        }
    }
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    std::vector<T*> found;
    collectInChildren(found, includeInactive, true);
    // With firstOnly set, the walk leaves at most one entry.
    return found.empty() ? nullptr : found.front();
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    collectInChildren(found, includeInactive, false);
    return found;
}

template <class T>
T* GameObject::getComponentInParent() const {
    // The search starts at this object and ends where parent() gives null; active flags play no
    // part.
    for (const GameObject* object = this; object; object = object->transform_.parent()) {
        if (T* match = object->getComponent<T>()) {
            return match;
        }
    }
    return nullptr;
}

// Defined here because the body needs GameObject complete.
template <class T>
T* Component::getComponent() const {
    return owner_->getComponent<T>();
}

} // namespace platform
