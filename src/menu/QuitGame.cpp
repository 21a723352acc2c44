#include "menu/QuitGame.h"

#include "platform/core/Application.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"

namespace {
const platform::RegisterComponent<QuitGame> registration{"QuitGame"};
}

void QuitGame::describe(platform::Describer<QuitGame>& d) { d.method("Quit", &QuitGame::Quit); }

void QuitGame::Quit() {
    // A store that cannot be saved has said why in the log; quitting goes ahead all the same.
    platform::Preferences::store().flush();
    world().system<platform::Application>().requestQuit();
}
