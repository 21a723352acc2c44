#include "main/GuideTap.h"

#include "main/MainLine.h"
#include "main/MarkerDistance.h"
#include "platform/scene/Instantiate.h"
#include "platform/core/World.h"
#include "platform/scene3d/MeshRenderer.h"

namespace Tessaro::main {

namespace {

const platform::RegisterComponent<GuideTap> registration{"GuideTap"};

// A line running straight through a guide shares one coordinate with it; the small lead
// lets the strict comparisons pass there.
constexpr float kAutoLead = 0.025f;
// Keeps a guide on another floor of the level, right above or below, from firing.
constexpr float kAutoReach = 10.0f;
constexpr float kTapReach = 1.2f;

int makeAutomaticBelow(platform::GameObject& object) {
    int count = 0;
    for (GuideTap* guide : object.getComponents<GuideTap>()) {
        guide->autoTaper = true;
        ++count;
    }
    for (platform::GameObject* child : object.transform().children()) {
        count += makeAutomaticBelow(*child);
    }
    return count;
}

} // namespace

void GuideTap::onStart() {
    mainLine = world().findComponent<MainLine>();
    MR = getComponent<platform::MeshRenderer>();
    const platform::Vec3 position = transform().position();
    autoX = position.x - kAutoLead;
    autoZ = position.z - kAutoLead;
    // A level played by its guides takes turning away from the player.
    if (autoTaper && mainLine) {
        mainLine->mainObjects.EnableTurn = false;
    }
}

void GuideTap::onUpdate() {
    if (Done) {
        return;
    }
    showRenderer(!autoTaper);
    MainLine* line = mainLine.get();
    if (!line) {
        return;
    }
    if (autoTaper) {
        tapLikeThePlayer(*line);
    } else {
        flashOnNearbyTap(*line);
    }
}

void GuideTap::tapLikeThePlayer(MainLine& line) {
    const platform::Vec3 linePosition = line.transform().position();
    if (linePosition.x > autoX && linePosition.z > autoZ &&
        platform::distance(transform().position(), linePosition) < kAutoReach) {
        line.ChangeDirection();
        Done = true;
    }
}

// The same tap turns the line through the line's own input; the guide only reacts to it.
void GuideTap::flashOnNearbyTap(const MainLine& line) {
    if (horizontalDistance(transform().position(), line.transform().position()) < kTapReach && input().tapped()) {
        platform::instantiateAt(world(), PlayEffect, transform().position());
        showRenderer(false);
        Done = true;
    }
}

void GuideTap::showRenderer(bool shown) {
    if (platform::MeshRenderer* renderer = MR.get()) {
        renderer->setEnabled(shown);
    }
}

int GuideTap::MakeAllAutomatic(platform::World& world) {
    int count = 0;
    for (platform::GameObject* root : world.rootObjects()) {
        count += makeAutomaticBelow(*root);
    }
    return count;
}

void GuideTap::describe(platform::Describer<GuideTap>& d) {
    d.field("PlayEffect", &GuideTap::PlayEffect).field("autoTaper", &GuideTap::autoTaper).field("Done", &GuideTap::Done);
}

} // namespace Tessaro::main
