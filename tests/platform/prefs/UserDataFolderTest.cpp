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
            saved_ = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { saved_ ? ::setenv(name_, saved_->c_str(), 1) : ::unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(UserDataFolder, FollowsXdgDataHomeAndFallsBackToHome) {
    const struct {
        const char* dataHome;
        const char* expected;
    } cases[] = {
        {"/data/home", "/data/home/corvalis"},
        {nullptr, "/home/player/.local/share/corvalis"},
        {"", "/home/player/.local/share/corvalis"},
        {"relative/dir", "/home/player/.local/share/corvalis"},
    };
    ScopedEnv home("HOME", "/home/player");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataHome ? c.dataHome : "(unset)");
        ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(userDataFolder(), std::filesystem::path(c.expected));
    }
}

} // namespace
} // namespace platform
