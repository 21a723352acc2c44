/*
 * Changes the velocity of the entering line's rigid body along the y axis by JumpPower, whether
 * the line is stopped or not.
 */
#include "inGame/JumpTrigger.h"

#include "inGame/LineContact.h"
#include "platform/core/Registration.h"
#include "platform/physics/Rigidbody.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<JumpTrigger> registration{"JumpTrigger"};
} // namespace

void JumpTrigger::describe(platform::Describer<JumpTrigger>& d) { d.field("JumpPower", &JumpTrigger::JumpPower); }

void JumpTrigger::onTriggerEnter(const platform::Contact& other) {
    if (enteringLine(other) == nullptr) {
        return;
    }
    // Relies on the check above: a line was found on the contact's object. Without a rigid body
    // there, nothing happens.
    if (auto* body = other.gameObject->getComponent<platform::Rigidbody>()) {
        body->changeVelocity({0, JumpPower, 0});
    }
}

} // namespace Tessaro::inGame
