#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace platform {

class GameObject;

// Position, rotation and scale of a scene object, local to its parent, with the world values
// derived on demand and cached. Children are kept in order. Owned by its GameObject.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 position);
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat rotation);
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(Quat::euler(degrees)); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 scale);

    Vec3 position() const;
    void setPosition(Vec3 position);
    Quat rotation() const;
    void setRotation(Quat rotation);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 degrees) { setRotation(Quat::euler(degrees)); }
    // World scale as far as a rotation-free product of scales can say.
    Vec3 lossyScale() const;
    void setPositionAndRotation(Vec3 position, Quat rotation);

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }

    GameObject* parent() const { return parent_; }
    // Keeps the world pose when WORLD_POSITION_STAYS, else keeps the local values.
    void setParent(GameObject* parent, bool worldPositionStays = true);
    std::size_t childCount() const { return children_.size(); }
    GameObject* child(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    // A direct child by name, or a path of names separated by '/'. Null when absent.
    GameObject* find(std::string_view path) const;
    const std::vector<GameObject*>& children() const { return children_; }
    bool isChildOf(const GameObject& ancestor) const;

    // Rises every time the world pose changes; systems compare it to notice motion.
    std::uint64_t worldVersion() const;
    // Systems that mirror this transform (physics) ask to be told when it moves. Without
    // TURNS_MATTER they are not told when the object only turns about its own origin, which
    // leaves what they mirror as it was (a centred sphere); its children's moves still count.
    void setMoveListener(bool listening, bool turnsMatter = true) {
        moveListener_ = listening;
        turnsMatter_ = turnsMatter;
    }

private:
    friend class World;
    // OWN_TURN: only this object's rotation changed, not its position, scale or parent.
    void markWorldDirty(bool ownTurn = false);
    void updateWorld() const;
    void removeChild(GameObject* child);

    GameObject& owner_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_ = Vec3::one();
    mutable Vec3 worldPosition_{};
    mutable Quat worldRotation_{};
    mutable Vec3 worldScale_ = Vec3::one();
    mutable bool worldDirty_ = false;
    mutable std::uint64_t worldVersion_ = 0;
    bool moveListener_ = false;
    bool turnsMatter_ = true;
    bool queuedAsMoved_ = false;
};

} // namespace platform
