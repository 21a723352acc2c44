/*
 * Carries a level's end through separate calls from its triggers. doopen parts the gate, InvokeWin
 * takes turning away and books the delayed win, and win ends the run through the line's GameOver
 * before it asks the trigger for the crown sound. The line and the trigger are looked up once, in
 * onStart, so both must be in the world by then.
 */
#include "main/Ending.h"

#include "main/CameraFollower.h"
#include "main/EndingInvokeTrigger.h"
#include "main/MainLine.h"
#include "platform/core/World.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::main {

namespace {

const platform::RegisterComponent<Ending> registration{"Ending"};

// Each gate half moves this far, times Rate, along its local z.
constexpr float kGateHalfTravel = 0.1f;

} // namespace

void Ending::onStart() {
    // doopen tests the same flag, so it does not use the halves when they were not looked up.
    if (TowerEnding) {
        Ending_Left = transform().find("Ending_Left");
        Ending_Right = transform().find("Ending_Right");
    }
    EndTrigger = world().findComponent<EndingInvokeTrigger>();
    MainLine = world().findComponent<Tessaro::main::MainLine>();
}

void Ending::InvokeWin() {
    Tessaro::main::MainLine* line = MainLine.get();
    if (!line) {
        return;
    }
    if (EndCameraFollowing) {
        stopCameraRig(*line);
    }
    // The line's turn input is gated by this flag, so the line runs straight on during the wait.
    line->mainObjects.EnableTurn = false;
    line->InEnding = true;
    // The string is the name under which describe registers the method; renaming one means
    // renaming the other.
    invoke("win", WinWaitTime);
}

// The rig is the parent of the line's camera.
void Ending::stopCameraRig(Tessaro::main::MainLine& line) {
    platform::Camera* camera = line.mainObjects.MainCamera.get();
    platform::GameObject* rig = camera ? camera->transform().parent() : nullptr;
    // A missing camera, rig or follower ends here as null, and nothing is stopped.
    if (CameraFollower* follower = rig ? rig->getComponent<CameraFollower>() : nullptr) {
        follower->Following = false;
    }
}

void Ending::doopen() {
    if (!TowerEnding) {
        return;
    }
    auto& tweens = world().system<platform::TweenSystem>();
    // Opposite signs part the halves: a Rate of 2 gives -0.2 for the left one and 0.2 for the
    // right one.
    tweens.play(platform::tweenLocalZ(Ending_Left, -kGateHalfTravel * Rate, OpenNeedTime));
    tweens.play(platform::tweenLocalZ(Ending_Right, kGateHalfTravel * Rate, OpenNeedTime));
}

void Ending::win() {
    Tessaro::main::MainLine* line = MainLine.get();
    EndingInvokeTrigger* trigger = EndTrigger.get();
    // A crash that stops the line sets Is_Stop too, for example by the Alt key during the wait, so
    // a lost run does not turn into a win. A second booked win also ends here, as the first one
    // set the flag.
    if (!trigger || !line || line->Is_Stop) {
        return;
    }
    line->GameOver(true, true, false);
    trigger->playsound();
}

void Ending::describe(platform::Describer<Ending>& d) {
    d.field("TowerEnding", &Ending::TowerEnding)
        .field("EndCameraFollowing", &Ending::EndCameraFollowing)
        .field("Rate", &Ending::Rate)
        .field("OpenNeedTime", &Ending::OpenNeedTime)
        .field("WinWaitTime", &Ending::WinWaitTime)
        .method("InvokeWin", &Ending::InvokeWin)
        .method("doopen", &Ending::doopen)
        .method("win", &Ending::win);
}

} // namespace Tessaro::main
