#include "platform/credentials/CredentialStore.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/prefs/PrefsTestSupport.h"

namespace platform {
namespace {

// Its own executable: the bus address must be dead before anything in the process has
// connected, or GLib would reuse that connection.
TEST(CredentialFallback, WithoutASecretServiceSecretsStayInMemoryAndTheLogSaysSoOnce) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvalis-test-bus", 1);
    corvalis_test::LogCapture log;
    const auto store = openCredentialStore();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "credentials are kept in memory only: no Secret Service available");

    EXPECT_TRUE(store->write("GAS_PASSWORD", "hunter2"));
    EXPECT_EQ(store->read("GAS_PASSWORD"), "hunter2");
    EXPECT_TRUE(store->remove("GAS_PASSWORD"));
    EXPECT_EQ(store->read("GAS_PASSWORD"), std::nullopt);
    EXPECT_EQ(log.lines().size(), 1u);
}

} // namespace
} // namespace platform
