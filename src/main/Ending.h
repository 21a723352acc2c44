#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"

namespace Tessaro::main {

class MainLine;
class EndingInvokeTrigger;

// The end of a level: an optional tower gate that parts as the line nears it, then the
// ending trigger that takes turning away, counts the level complete and, WinWaitTime later,
// wins the run. A wall hit in that wait wins at once (the line sees InEnding), so the
// delayed win then finds the line halted and does nothing.
class Ending : public platform::Component {
public:
    bool TowerEnding = false;
    bool EndCameraFollowing = false;
    float Rate = 1;
    float OpenNeedTime = 1;
    float WinWaitTime = 1;

    void onStart() override;
    // Called by the ending trigger; each entry schedules its own win.
    void InvokeWin();
    // Called by the opening trigger: parts the gate halves when there is a gate.
    void doopen();
    // Called by name WinWaitTime seconds after InvokeWin.
    void win();

    static void describe(platform::Describer<Ending>& d);

private:
    void stopCameraRig(Tessaro::main::MainLine& line);

    platform::Ref<Tessaro::main::MainLine> MainLine;
    platform::Ref<EndingInvokeTrigger> EndTrigger;
    platform::Ref<platform::GameObject> Ending_Left;
    platform::Ref<platform::GameObject> Ending_Right;
};

} // namespace Tessaro::main
