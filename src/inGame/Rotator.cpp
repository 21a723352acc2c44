/*
 * Turns its object a little each frame, scaled by frame time so that the speed does not depend on
 * the frame rate.
 */
#include "inGame/Rotator.h"

#include "platform/core/Registration.h"
#include "platform/core/Transform.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<Rotator> registration{"Rotator"};
// Comes to 6: at 10 rpm the object turns 60 degrees a second, or 1.2 in a 0.02-second frame.
constexpr float kDegreesPerTurnPerSecond = 360.0f / 60.0f;
} // namespace

void Rotator::describe(platform::Describer<Rotator>& d) { d.field("rpm", &Rotator::rpm).field("axis", &Rotator::axis); }

void Rotator::onUpdate() {
    const float degrees = rpm * kDegreesPerTurnPerSecond * deltaTime();
    // Multiplying on the right turns about the object's own axis. Normalizing keeps rounding
    // errors from building up over many frames.
    transform().setLocalRotation((transform().localRotation() * platform::Quat::angleAxis(degrees, axis)).normalized());
}

} // namespace Tessaro::inGame
