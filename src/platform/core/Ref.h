#pragma once

#include <type_traits>

#include "platform/core/Handle.h"

namespace platform {

class World;
class GameObject;
class Component;

namespace detail {
GameObject* resolveObject(const World* world, Handle handle);
Component* resolveComponent(const World* world, Handle handle);
const World* worldOf(const GameObject* object);
const World* worldOf(const Component* component);
Handle handleOf(const GameObject* object);
Handle handleOf(const Component* component);
} // namespace detail

// A weak handle to a scene object or a component. It never dangles: once its target is
// destroyed (at the end of the frame the destruction was asked in) it reads as absent.
// Level data fills these from references by id; game code keeps them across frames.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    // A reference to a derived component converts to one of its base.
    template <class U>
        requires(std::is_base_of_v<T, U> && !std::is_same_v<T, U>)
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        if (handle_.isNull()) {
            return nullptr;
        }
        if constexpr (std::is_same_v<T, GameObject>) {
            return detail::resolveObject(world_, handle_);
        } else {
            return static_cast<T*>(detail::resolveComponent(world_, handle_));
        }
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    void reset(T* target = nullptr) {
        if (target) {
            world_ = detail::worldOf(target);
            handle_ = detail::handleOf(target);
        } else {
            world_ = nullptr;
            handle_ = {};
        }
    }
    Handle handle() const { return handle_; }

private:
    const World* world_ = nullptr;
    Handle handle_{};
};

} // namespace platform
