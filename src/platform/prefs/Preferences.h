#pragma once

#include <memory>

#include "platform/prefs/PreferenceStore.h"

namespace platform {

// The player's preference store as the game reaches it. The application installs one at
// start-up (with the folder from the command line or the user's data folder); until then,
// and in tests that install none, an in-memory store that saves nowhere answers.
class Preferences {
public:
    static PreferenceStore& store();
    static void install(std::unique_ptr<PreferenceStore> store);
};

} // namespace platform
