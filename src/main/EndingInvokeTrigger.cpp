/*
 * Starts the ending when a line enters the volume and later supplies the sound for its win. The
 * crown sound templates are copied from the line in onStart; an entry calls the Ending first, then
 * completes the percentage and fires the event, and the Ending calls playsound once its delayed
 * win goes through.
 */
#include "main/EndingInvokeTrigger.h"

#include "main/Ending.h"
#include "main/MainLine.h"
#include "platform/core/World.h"
#include "platform/scene/Instantiate.h"

namespace Tessaro::main {

namespace {

const platform::RegisterComponent<EndingInvokeTrigger> registration{"EndingInvokeTrigger"};

} // namespace

void EndingInvokeTrigger::onStart() {
    line = world().findComponent<MainLine>();
    if (MainLine* found = line.get()) {
        crowns1 = found->gUIObjects.CrownSound1;
        crowns2 = found->gUIObjects.CrownSound2;
        crowns3 = found->gUIObjects.CrownSound3;
    }
}

void EndingInvokeTrigger::onTriggerEnter(const platform::Contact& other) {
    // Objects without a MainLine component pass through the volume without effect.
    MainLine* entering = other.gameObject ? other.gameObject->getComponent<MainLine>() : nullptr;
    // A crashed line may still drift or fall through the volume: that run is lost, and a
    // 100 % set now would be stored by the crash's record saving.
    if (!entering || entering->Over) {
        return;
    }
    if (Tessaro::main::Ending* ending = Ending.get()) {
        ending->InvokeWin();
    }
    // The line stops reading its progress from the music at 100, so this value holds until the win
    // stores it.
    entering->Percentage = 100;
    entering->gameEvents.OnGameWin.invoke();
}

void EndingInvokeTrigger::playsound() {
    const MainLine* found = line.get();
    if (!found || found->CrownCount < 1) {
        return;
    }
    // The count is read when the win lands, so a crown collected during the wait still decides the
    // sound.
    const platform::TemplateRef& sound =
        found->CrownCount == 1 ? crowns1 : (found->CrownCount == 2 ? crowns2 : crowns3);
    platform::instantiate(world(), sound, transform().position(), transform().rotation());
}

void EndingInvokeTrigger::describe(platform::Describer<EndingInvokeTrigger>& d) {
    d.field("Ending", &EndingInvokeTrigger::Ending).method("playsound", &EndingInvokeTrigger::playsound);
}

} // namespace Tessaro::main
