/*
 * Keeps a trigger volume on its crown and passes on the contacts that come from the line. The
 * crown itself decides whether an entry still counts, so no state is kept here.
 */
#include "Collections/CrownTrigger.h"

#include "Collections/Crown.h"
#include "main/MainLine.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"

namespace Tessaro::Collections {

namespace {
const platform::RegisterComponent<CrownTrigger> registration{"CrownTrigger"};
}

void CrownTrigger::describe(platform::Describer<CrownTrigger>& d) {
    d.field("TargetCrown", &CrownTrigger::TargetCrown);
}

void CrownTrigger::onUpdate() {
    if (const Crown* crown = TargetCrown.get()) {
        // Copies the position alone; the rotation stays the trigger's own.
        transform().setPosition(crown->transform().position());
    }
}

void CrownTrigger::onTriggerEnter(const platform::Contact& other) {
    // The MainLine must sit on the touching object itself, so contacts from other objects end
    // here.
    if (other.gameObject == nullptr || other.gameObject->getComponent<main::MainLine>() == nullptr) {
        return;
    }
    if (Crown* crown = TargetCrown.get()) {
        crown->EnterTrigger();
    }
}

} // namespace Tessaro::Collections
