#include "platform/prefs/UserDataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    // No HOME (started by a service manager): the account's home from the password database.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        return entry->pw_dir;
    }
    return ".";
}

// VARIABLE's folder when it holds an absolute path (relative values are invalid by the XDG
// rules), else FALLBACK below the home folder.
std::filesystem::path xdgFolder(const char* variable, const std::filesystem::path& fallback) {
    if (const char* value = std::getenv(variable); value && *value == '/') {
        return std::filesystem::path(value) / "corvalis";
    }
    return homeFolder() / fallback / "corvalis";
}

} // namespace

std::filesystem::path userDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path userConfigFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

} // namespace platform
