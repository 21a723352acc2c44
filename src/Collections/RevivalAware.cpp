/*
 * Links components that change during a run to the target that will put them back. Binding stores
 * the target in a field, and registration then adds a listener to its OnRevival hook. Both the
 * start step and GetLastTarget() go through the same registration, which skips targets it already
 * knows.
 */
#include "Collections/RevivalAware.h"

#include <algorithm>
#include <initializer_list>

#include "Collections/CheckPointTrigger.h"
#include "Collections/Crown.h"
#include "main/MainLine.h"
#include "platform/core/World.h"

namespace Tessaro::Collections {

namespace {

// The component of the highest filled slot, SLOTS given from the highest down.
template <class T> T* lastReached(std::initializer_list<const platform::Ref<platform::GameObject>*> slots) {
    // The first match wins. Empty slots and objects without a T are passed over: with slot 3 empty
    // and slots 2 and 1 filled, slot 2 is returned.
    for (const auto* slot : slots) {
        if (platform::GameObject* object = slot->get()) {
            if (T* target = object->getComponent<T>()) {
                return target;
            }
        }
    }
    return nullptr;
}

} // namespace

void RevivalAware::GetLastTarget() {
    const main::MainLine* line = world().findComponent<main::MainLine>();
    if (line == nullptr) {
        return;
    }
    if (line->LasetCheckPointIsCrown) {
        if (Crown* crown = lastReached<Crown>({&line->Crown3, &line->Crown2, &line->Crown1})) {
            TargetCrown = crown;
        }
    } else if (CheckPointTrigger* checkpoint =
                   lastReached<CheckPointTrigger>({&line->CheckPoint5, &line->CheckPoint4, &line->CheckPoint3,
                                                   &line->CheckPoint2, &line->CheckPoint1})) {
        TargetCheckPoint = checkpoint;
    }
    // Runs even when no new target was found; the targets already registered are simply skipped.
    registerWithTargets();
}

void RevivalAware::onStart() {
    // Comes before start(), so the listeners are in place whatever the member's own step does.
    registerWithTargets();
    start();
}

void RevivalAware::registerWithTargets() {
    if (Crown* crown = TargetCrown.get()) {
        registerWith(*crown);
    }
    if (CheckPointTrigger* checkpoint = TargetCheckPoint.get()) {
        registerWith(*checkpoint);
    }
}

void RevivalAware::registerWith(RevivalTarget& target) {
    // Binding twice to one target must not add a second listener, or one revival would run the
    // restore twice.
    if (std::ranges::find(registeredWith_, target.handle()) != registeredWith_.end()) {
        return;
    }
    registeredWith_.push_back(target.handle());
    target.OnRevival.addListener([self = platform::Ref<RevivalAware>(this)] {
        if (RevivalAware* member = self.get()) {
            member->RecoveryEnterValue();
        }
    });
}

} // namespace Tessaro::Collections
