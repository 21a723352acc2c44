/*
 * Passes a component's calls on to its object and world. Both are reached through owner_, which is
 * null until the component is attached, so these calls do not work in a constructor.
 */
#include "platform/core/Component.h"

#include "platform/core/World.h"

namespace platform {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

World& Component::world() const { return owner_->world(); }

void Component::setEnabled(bool enabled) { world().setComponentEnabled(*this, enabled); }

// Reads live_, not enabled_: enabled() can already be true before onEnable has run.
bool Component::isActiveAndEnabled() const { return live_; }

const FrameTime& Component::time() const { return world().time(); }

float Component::deltaTime() const { return static_cast<float>(world().time().deltaTime); }

const Input& Component::input() const { return world().input(); }

RoutineHandle Component::startRoutine(Routine routine) {
    if (!owner_->activeInHierarchy() || destroyRequested_) {
        return {}; // like a stopped routine: inactive objects run none
    }
    // The component's handle marks the owner, by which stopAllRoutines finds the routine again.
    return world().routines().start(std::move(routine), handle_, owner_->handle());
}

void Component::stopRoutine(RoutineHandle routine) { world().routines().stop(routine); }

void Component::stopAllRoutines() { world().routines().stopOwnedBy(handle_); }

void Component::invoke(std::string_view method, double delay) {
    // The name is copied into a string, so the caller's text need not outlast the delay.
    world().routines().invoke(handle_, std::string(method), delay);
}

void Component::cancelInvoke(std::string_view method) {
    world().routines().cancelInvoke(handle_, std::string(method));
}

bool Component::isInvoking(std::string_view method) const {
    return world().routines().isInvoking(handle_, std::string(method));
}

} // namespace platform
