/*
 * Runs a hook's listeners and keeps both lists. invoke() works on copies, so a listener added or
 * removed during a run makes a difference from the next invoke() on. The setters fill in
 * persistent entries by index after they were added.
 */
#include "platform/core/EventHook.h"

#include "platform/core/ComponentType.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace platform {

void EventHook::invoke() const {
    // Copies: a listener may add or remove listeners, or destroy the hook's owner.
    auto persistent = persistent_;
    auto runtime = runtime_;
    for (const auto& listener : persistent) {
        GameObject* target = listener.target.get();
        // A target that is gone, or was never resolved, silences the listener without an error.
        if (!target || !listener.method) {
            continue;
        }
        for (const auto& component : target->components()) {
            if (listener.componentType->isInstance(component.get())) {
                listener.method->call(*component, listener.argument);
                // Only the first matching component gets the call, even if the object has two.
                break;
            }
        }
    }
    for (const auto& [id, listener] : runtime) {
        listener();
    }
}

EventHook::ListenerId EventHook::addListener(std::function<void()> listener) {
    ListenerId id = nextId_++;
    runtime_.emplace_back(id, std::move(listener));
    return id;
}

void EventHook::removeListener(ListenerId id) {
    // An unknown id removes nothing.
    std::erase_if(runtime_, [id](const auto& entry) { return entry.first == id; });
}

void EventHook::removeAllListeners() { runtime_.clear(); }

void EventHook::setPersistentTarget(std::size_t index, GameObject* target) {
    if (index < persistent_.size()) {
        persistent_[index].target.reset(target);
    }
}

void EventHook::setPersistentArgument(std::size_t index, Ref<GameObject> argument) {
    if (index < persistent_.size()) {
        persistent_[index].argument = argument;
    }
}

} // namespace platform
