#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Clock.h"
#include "platform/core/Contact.h"
#include "platform/core/Handle.h"
#include "platform/core/Input.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace platform {

class ComponentType;
class GameObject;
class Transform;
class World;

// Base of every component, the engine's and the game's. The lifecycle, per component:
//   creation   fields hold their defaults, level data is applied, then onCreate() — the first
//              time the object is active;
//   onEnable / onDisable   each time the component starts or stops taking part;
//   onStart    once, before its first frame tick, after every object of its scene was created;
//   onUpdate   every frame; onLateUpdate after every component's onUpdate of the frame;
//   onTriggerEnter, onCollisionEnter, onCollisionExit   during physics steps;
//   onDestroy  when the object (or the component) is destroyed, at the end of a frame.
// Only enabled components on active objects get calls. The World owns components through
// their GameObject; keep a Ref<T> across frames, never a raw pointer.
class Component {
public:
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    World& world() const;
    const ComponentType& componentType() const { return *type_; }
    Handle handle() const { return handle_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* getComponent() const;

    const FrameTime& time() const;
    float deltaTime() const;
    const Input& input() const;

    // Starts ROUTINE owned by this component; it runs at once up to its first wait.
    // It stops when this component's object is destroyed or deactivated.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle routine);
    void stopAllRoutines();

    // Calls the registered method METHOD (no argument) of this component after DELAY seconds.
    void invoke(std::string_view method, double delay);
    // Cancels pending delayed calls of METHOD, or all of this component's when empty.
    void cancelInvoke(std::string_view method = {});
    bool isInvoking(std::string_view method) const;

    // The lifecycle calls, made by the engine only. Override them in the public section:
    // registration looks at which ones a type overrides so the world calls only those.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onLateUpdate() {}
    virtual void onTriggerEnter(const Contact& /*other*/) {}
    virtual void onCollisionEnter(const Contact& /*other*/) {}
    virtual void onCollisionExit(const Contact& /*other*/) {}
    virtual void onDestroy() {}

protected:
    Component() = default;

private:
    friend class World;
    friend class GameObject;

    GameObject* owner_ = nullptr;
    const ComponentType* type_ = nullptr;
    Handle handle_{};
    bool enabled_ = true;
    bool created_ = false;   // onCreate has run
    bool live_ = false;      // onEnable has run without a matching onDisable
    bool started_ = false;   // onStart has run
    bool startQueued_ = false;
    bool destroyRequested_ = false;
    std::int32_t updateSlot_ = -1;
    std::int32_t lateUpdateSlot_ = -1;
    std::uint32_t typeBucketSlot_ = 0;
};

} // namespace platform

// GameObject.h completes the templates above that need the object.
#include "platform/core/GameObject.h"
