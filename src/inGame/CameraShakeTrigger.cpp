/*
 * Turns a trigger entry of the running line into one ShakeFor call on the referenced CameraShake,
 * and keeps no state of its own between entries.
 */
#include "inGame/CameraShakeTrigger.h"

#include "inGame/EnteringLine.h"
#include "main/CameraShake.h"
#include "platform/core/Registration.h"

namespace Tessaro::inGame {

namespace {

const platform::RegisterComponent<CameraShakeTrigger> registration{"CameraShakeTrigger"};

} // namespace

void CameraShakeTrigger::onTriggerEnter(const platform::Contact& other) {
    main::CameraShake* shake = CameraShake.get();
    // A stopped line, another body or an empty shake reference leaves the camera as it is.
    if (enteringRunningLine(other) != nullptr && shake != nullptr) {
        shake->ShakeFor(seconds, quake);
    }
}

void CameraShakeTrigger::describe(platform::Describer<CameraShakeTrigger>& d) {
    d.field("CameraShake", &CameraShakeTrigger::CameraShake)
        .field("seconds", &CameraShakeTrigger::seconds)
        .field("quake", &CameraShakeTrigger::quake);
}

} // namespace Tessaro::inGame
