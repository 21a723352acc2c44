#pragma once

#include <filesystem>

namespace platform {

// Where the game keeps what it remembers between launches: $XDG_DATA_HOME/corvalis, or
// ~/.local/share/corvalis when XDG_DATA_HOME is unset, empty or relative (relative values
// are invalid by the XDG rules). Nothing is created here.
std::filesystem::path userDataFolder();

// Where the player's own settings files are: $XDG_CONFIG_HOME/corvalis, or ~/.config/corvalis
// under the same rules. Nothing is created here.
std::filesystem::path userConfigFolder();

} // namespace platform
