/*
 * Ends the run when the line enters this wall, with a splash if the wall is base water. onCreate
 * finds the player and, for water, places the sound source that onTriggerEnter later plays
 * through.
 */
#include "inGame/AirWall.h"

#include "inGame/LineContact.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene/Instantiate.h"

namespace Tessaro::inGame {

namespace {
const platform::RegisterComponent<AirWall> registration{"AirWall"};
} // namespace

void AirWall::describe(platform::Describer<AirWall>& d) {
    d.field("IsBaseWater", &AirWall::IsBaseWater)
        .field("DefalutSource", &AirWall::DefalutSource)
        .field("WaterSound", &AirWall::WaterSound);
}

void AirWall::onCreate() {
    Player = world().findComponent<main::MainLine>();
    if (!IsBaseWater) {
        return;
    }
    // Another kind of wall returns before this, so its MainSource stays empty.
    if (platform::GameObject* source = platform::instantiateAt(world(), DefalutSource, transform().position())) {
        MainSource = source->getComponent<platform::AudioSource>();
    }
}

void AirWall::onTriggerEnter(const platform::Contact& other) {
    main::MainLine* entering = enteringLine(other);
    if (entering == nullptr) {
        return;
    }
    // Covers a line that did not exist yet when onCreate searched for it.
    if (!Player) {
        Player = entering;
    }
    main::MainLine& line = *Player;
    // A stopped, finishing or invincible line passes without a game over and without the splash.
    if (line.Is_Stop || line.InEnding || line.mainObjects.EnableInvincible) {
        return;
    }
    line.GameOver(false, true, false);
    // Comes after GameOver, so a missing source costs only the sound.
    if (platform::AudioSource* splash = MainSource.get(); IsBaseWater && splash != nullptr) {
        splash->PlayOneShot(WaterSound);
    }
}

} // namespace Tessaro::inGame
