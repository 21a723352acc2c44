/*
 * Runs every entry of setObjects through apply, forwards when the line enters and with undo set on
 * a revival, so one list serves both directions. Entries whose reference resolves to null are
 * passed over. Entered gates the undo: until an entry has been accepted, RecoveryEnterValue
 * changes nothing.
 */
#include "inGame/SetActive.h"

#include "Collections/CheckPointTrigger.h"
#include "Collections/CrownTrigger.h"
#include "inGame/LineEntry.h"
#include "platform/core/Registration.h"

namespace Tessaro::inGame {

namespace {

using Mode = SetActive::SetObject::t;

constexpr std::array<platform::EnumName<Mode>, 3> kModes{{
    {"auto", Mode::auto_},
    {"active", Mode::active},
    {"unactive", Mode::unactive},
}};

const platform::RegisterComponent<SetActive> registration{"SetActive"};

// Switches OBJECT as MODE says; UNDO switches it back.
void apply(platform::GameObject& object, Mode mode, bool undo) {
    switch (mode) {
    case Mode::active:
        // The undo is the opposite state, not a remembered one: an object that was already on
        // before the entry is turned off by the revival.
        object.setActive(!undo);
        return;
    case Mode::unactive:
        object.setActive(undo);
        return;
    case Mode::auto_:
        break;
    }
    // A toggle is its own inverse, so undo is not consulted: an object found on goes off at entry
    // and comes back on at the revival. The result depends on the state found at that moment,
    // unlike the two fixed modes.
    object.setActive(!object.activeSelf());
}

} // namespace

// The argument is not read; its type alone selects this overload.
std::span<const platform::EnumName<Mode>> enumNames(Mode) { return kModes; }

void SetActive::SetObject::describe(platform::Describer<SetObject>& d) {
    d.field("Object", &SetObject::Object).field("setMode", &SetObject::setMode);
}

void SetActive::describe(platform::Describer<SetActive>& d) {
    d.field("setObjects", &SetActive::setObjects).field("Entered", &SetActive::Entered);
    describeBinding(d);
}

bool SetActive::sharesObjectWithRevivalPoint() const {
    return getComponent<Collections::CrownTrigger>() != nullptr ||
           getComponent<Collections::CheckPointTrigger>() != nullptr;
}

void SetActive::onTriggerEnter(const platform::Contact& other) {
    const main::MainLine* line = enteringLine(other);
    if (line == nullptr || (line->Over && !sharesObjectWithRevivalPoint())) {
        return;
    }
    Entered = true;
    for (const SetObject& set : setObjects) {
        if (platform::GameObject* object = set.Object.get()) {
            apply(*object, set.setMode, false);
        }
    }
    GetLastTarget();
}

void SetActive::RecoveryEnterValue() {
    if (!Entered) {
        return;
    }
    for (const SetObject& set : setObjects) {
        if (platform::GameObject* object = set.Object.get()) {
            apply(*object, set.setMode, true);
        }
    }
}

} // namespace Tessaro::inGame
