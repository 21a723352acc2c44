#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/MethodArgument.h"
#include "platform/core/Ref.h"

namespace platform {

class ComponentType;
struct MethodInfo;

// A hook that level data and code can listen to (a button's click, a level's start...).
// Persistent listeners come from level data: a target object, a component type on it, a
// registered method and its optional argument. Run-time listeners are added by code.
// invoke() runs the persistent ones in order, then the run-time ones in order.
class EventHook {
public:
    struct PersistentListener {
        Ref<GameObject> target;
        const ComponentType* componentType = nullptr;
        const MethodInfo* method = nullptr;
        MethodArgument argument;
    };
    using ListenerId = std::uint64_t;

    void invoke() const;

    ListenerId addListener(std::function<void()> listener);
    void removeListener(ListenerId id);
    // Removes the run-time listeners; the persistent ones stay, as level data set them.
    void removeAllListeners();

    void addPersistentListener(PersistentListener listener) { persistent_.push_back(std::move(listener)); }
    // Used by the scene loader once references resolve.
    void setPersistentTarget(std::size_t index, GameObject* target);
    void setPersistentArgument(std::size_t index, Ref<GameObject> argument);
    const std::vector<PersistentListener>& persistentListeners() const { return persistent_; }
    std::size_t runtimeListenerCount() const { return runtime_.size(); }

private:
    std::vector<PersistentListener> persistent_;
    std::vector<std::pair<ListenerId, std::function<void()>>> runtime_;
    ListenerId nextId_ = 1;
};

} // namespace platform
