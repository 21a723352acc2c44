/*
 * Passes a line's entry into the volume on to the Ending's doopen, which ignores it when there is
 * no gate. No entry is remembered here, so entering again calls doopen again.
 */
#include "main/EndingOpenTrigger.h"

#include "main/Ending.h"
#include "main/MainLine.h"
#include "platform/core/World.h"

namespace Tessaro::main {

namespace {

const platform::RegisterComponent<EndingOpenTrigger> registration{"EndingOpenTrigger"};

} // namespace

void EndingOpenTrigger::onTriggerEnter(const platform::Contact& other) {
    const bool isLine = other.gameObject && other.gameObject->getComponent<MainLine>();
    if (Ending* target = ending.get(); isLine && target) {
        target->doopen();
    }
}

void EndingOpenTrigger::describe(platform::Describer<EndingOpenTrigger>& d) {
    d.field("ending", &EndingOpenTrigger::ending);
}

} // namespace Tessaro::main
