/*
 * Forwards tag, active-state and component changes to the World, so that its own records change
 * together with the object.
 */
#include "platform/core/GameObject.h"

#include "platform/core/World.h"

namespace platform {

GameObject::GameObject(World& world, Handle handle, std::string name)
    : world_(world), handle_(handle), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setTag(std::string tag) {
    // An unchanged tag never reaches the World's index.
    if (tag != tag_) {
        world_.retag(*this, std::move(tag));
    }
}

void GameObject::setActive(bool active) { world_.setObjectActive(*this, active); }

Component& GameObject::addComponent(const ComponentType& type) {
    return world_.attachComponent(*this, type.create(), type, true);
}

} // namespace platform
