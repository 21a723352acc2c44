/*
 * Keeps local values as the stored state and derives world values from the parent chain when they
 * are read. A setter changes a local value and calls markWorldDirty(), which flags the whole
 * subtree; the next read of a child goes through updateWorld(), which pulls the parent's values
 * first. Roots skip the cache, since their local values are their world values. World setters
 * convert into the parent's space and then use the local ones.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace platform {
namespace {

// A component scaled to nothing has no inverse, so it yields 0 rather than infinity or NaN.
Vec3 divideSafely(Vec3 v, Vec3 by) {
    auto div = [](float a, float b) { return std::abs(b) > 1e-12f ? a / b : 0.0f; };
    return {div(v.x, by.x), div(v.y, by.y), div(v.z, by.z)};
}

} // namespace

void Transform::markWorldDirty(bool ownTurn) {
    worldDirty_ = true;
    ++worldVersion_;
    // The queued flag keeps an object from being reported twice before World::takeMovedObjects()
    // clears it.
    if (moveListener_ && !queuedAsMoved_ && (turnsMatter_ || !ownTurn)) {
        queuedAsMoved_ = true;
        owner_.world().noteMoved(owner_);
    }
    for (GameObject* child : children_) {
        // The default argument matters: a parent's turn carries its children around it, so for
        // them it is more than a turn of their own.
        child->transform().markWorldDirty();
    }
}

void Transform::updateWorld() const {
    if (!worldDirty_) {
        return;
    }
    if (parent_) {
        const Transform& p = parent_->transform();
        Vec3 parentPosition = p.position();
        Quat parentRotation = p.rotation();
        Vec3 parentScale = p.lossyScale();
        // Scale, then rotate, then translate; setPosition() and inverseTransformPoint() undo these
        // steps in reverse.
        worldPosition_ = parentPosition + parentRotation * scale(parentScale, localPosition_);
        worldRotation_ = parentRotation * localRotation_;
        worldScale_ = scale(parentScale, localScale_);
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldDirty_ = false;
}

void Transform::setLocalPosition(Vec3 position) {
    localPosition_ = position;
    markWorldDirty();
}

void Transform::setLocalRotation(Quat rotation) {
    // Kept at unit length because the inverse is taken as the conjugate elsewhere, which holds
    // only for unit quaternions.
    localRotation_ = rotation.normalized();
    markWorldDirty(true);
}

void Transform::setLocalScale(Vec3 scaleValue) {
    localScale_ = scaleValue;
    markWorldDirty();
}

Vec3 Transform::position() const {
    if (!parent_) {
        return localPosition_;
    }
    updateWorld();
    return worldPosition_;
}

Quat Transform::rotation() const {
    if (!parent_) {
        return localRotation_;
    }
    updateWorld();
    return worldRotation_;
}

Vec3 Transform::lossyScale() const {
    if (!parent_) {
        return localScale_;
    }
    updateWorld();
    return worldScale_;
}

void Transform::setPosition(Vec3 position) {
    if (!parent_) {
        setLocalPosition(position);
        return;
    }
    const Transform& p = parent_->transform();
    // With an unrotated parent at x = 10 and scale 2, world x = 14 becomes (14 - 10) / 2 = 2, and
    // reading it back gives 10 + 2 * 2 = 14.
    setLocalPosition(divideSafely(p.rotation().conjugate() * (position - p.position()), p.lossyScale()));
}

void Transform::setRotation(Quat rotation) {
    if (!parent_) {
        setLocalRotation(rotation);
        return;
    }
    setLocalRotation(parent_->transform().rotation().conjugate() * rotation);
}

void Transform::setPositionAndRotation(Vec3 position, Quat rotation) {
    setPosition(position);
    setRotation(rotation);
}

Vec3 Transform::transformPoint(Vec3 local) const { return position() + rotation() * scale(lossyScale(), local); }

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    return divideSafely(rotation().conjugate() * (world - position()), lossyScale());
}

std::uint64_t Transform::worldVersion() const { return worldVersion_; }

bool Transform::isChildOf(const GameObject& ancestor) const {
    for (GameObject* p = parent_; p; p = p->transform().parent_) {
        if (p == &ancestor) {
            return true;
        }
    }
    return false;
}

GameObject* Transform::find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (GameObject* child : children_) {
        if (child->name() == head && !child->destroyRequested()) {
            // The first child with a matching name is followed without backtracking, so a later
            // namesake is not tried when the rest of the path is absent.
            return slash == std::string_view::npos ? child : child->transform().find(path.substr(slash + 1));
        }
    }
    return nullptr;
}

void Transform::removeChild(GameObject* child) { std::erase(children_, child); }

void Transform::setParent(GameObject* parent, bool worldPositionStays) {
    // Refuses the current parent, the object itself and its own descendants; the last two would
    // make a cycle and endless recursion.
    if (parent == parent_ || parent == &owner_ || (parent && parent->transform().isChildOf(owner_))) {
        return;
    }
    // The world pose must be read before the links change, as it depends on the old parent.
    Vec3 keepPosition = position();
    Quat keepRotation = rotation();
    Vec3 keepScale = lossyScale();
    World& world = owner_.world();
    if (parent_) {
        parent_->transform().removeChild(&owner_);
    } else {
        world.detachRoot(owner_);
    }
    parent_ = parent;
    if (parent_) {
        parent_->transform().children_.push_back(&owner_);
    } else {
        world.attachRoot(owner_);
    }
    if (worldPositionStays) {
        localScale_ = parent_ ? divideSafely(keepScale, parent_->transform().lossyScale()) : keepScale;
        setRotation(keepRotation);
        setPosition(keepPosition);
    }
    // Needed when the local values are kept, because then no setter has run although the world
    // pose follows the new parent.
    markWorldDirty();
    // The new parent may differ in active state, which can run enable or disable hooks, so it
    // comes after the links and pose are settled.
    world.refreshActiveInHierarchy(owner_);
}

} // namespace platform
