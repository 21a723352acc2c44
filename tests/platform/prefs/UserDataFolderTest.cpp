/*
 * Checks which per-user data and configuration folders result from different environment settings.
 * Each row sets one XDG variable, calls its folder function through a pointer and compares the
 * path, with ScopedEnv restoring the variable before the next row.
 */
#include "platform/prefs/UserDataFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace platform {
namespace {

// Sets or unsets an environment variable for one scope, restoring it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // The value is copied because the pointer from getenv may stop being valid once setenv
            // changes the variable.
            saved_ = old;
        }
        // Null means unset, which is distinct from an empty value; the table below tests both.
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { saved_ ? ::setenv(name_, saved_->c_str(), 1) : ::unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(UserDataFolder, FollowsTheXdgFoldersAndFallsBackToHome) {
    // Unset, empty and relative values lead to the same fallback under HOME; an absolute path is
    // used with "corvalis" appended.
    const struct {
        const char* variable;
        std::filesystem::path (*folder)();
        const char* value;
        const char* expected;
    } cases[] = {
        {"XDG_DATA_HOME", userDataFolder, "/data/home", "/data/home/corvalis"},
        {"XDG_DATA_HOME", userDataFolder, nullptr, "/home/player/.local/share/corvalis"},
        {"XDG_DATA_HOME", userDataFolder, "", "/home/player/.local/share/corvalis"},
        {"XDG_DATA_HOME", userDataFolder, "relative/dir", "/home/player/.local/share/corvalis"},
        {"XDG_CONFIG_HOME", userConfigFolder, "/config/home", "/config/home/corvalis"},
        {"XDG_CONFIG_HOME", userConfigFolder, nullptr, "/home/player/.config/corvalis"},
        {"XDG_CONFIG_HOME", userConfigFolder, "relative/dir", "/home/player/.config/corvalis"},
    };
    // HOME is fixed for the whole loop so the fallback paths do not depend on the machine.
    ScopedEnv home("HOME", "/home/player");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(unset)"));
        ScopedEnv variable(c.variable, c.value);
        EXPECT_EQ(c.folder(), std::filesystem::path(c.expected));
    }
}

} // namespace
} // namespace platform
