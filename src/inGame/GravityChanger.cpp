/*
 * Writes one vector to both the line's own settings and the physics system, so that the two agree
 * after a running line's entry.
 */
#include "inGame/GravityChanger.h"

#include "inGame/LineContact.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<GravityChanger> registration{"GravityChanger"};
} // namespace

void GravityChanger::describe(platform::Describer<GravityChanger>& d) {
    d.field("Gravity", &GravityChanger::Gravity);
}

void GravityChanger::onTriggerEnter(const platform::Contact& other) {
    main::MainLine* line = enteringLine(other);
    if (line == nullptr || line->Is_Stop) {
        return;
    }
    line->mainObjects.Gravity = Gravity;
    // This reaches beyond the line: other bodies under the world's gravity are affected too.
    world().system<platform::PhysicsSystem>().setGravity(Gravity);
}

} // namespace Tessaro::inGame
