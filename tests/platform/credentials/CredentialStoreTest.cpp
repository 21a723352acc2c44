/*
 * Runs one set of expectations against two credential stores, one in memory and one backed by the
 * desktop's Secret Service. The fixture picks the store from the test parameter, and skips the
 * test when the service is absent unless the environment promises one. Tests ask the fixture for
 * their keys, which records them so that the teardown can remove them from the real service. A
 * separate test without the fixture checks that a secret outlives the connection that wrote it.
 */
#include "platform/credentials/CredentialStore.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "platform/credentials/MemoryCredentialStore.h"
#include "platform/credentials/SecretServiceCredentialStore.h"
#include "platform/prefs/PrefsTestSupport.h"

namespace platform {
namespace {

using corvalis_test::LogCapture;

enum class Backend { Memory, SecretService };

std::string backendName(Backend backend) {
    return backend == Backend::Memory ? "Memory" : "SecretService";
}
// GoogleTest finds this by argument lookup and uses it in messages, which would otherwise show the
// parameter as a bare number or bytes.
void PrintTo(Backend backend, std::ostream* out) {
    *out << backendName(backend);
}

// The same contract for every backend. Keys carry the process id so a run on a developer's
// desktop never touches real entries, and every key is removed afterwards.
class CredentialStoreContract : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Memory) {
            store_ = std::make_unique<MemoryCredentialStore>();
            return;
        }
        // Yields null when no service answers. That is a failure if the environment variable is
        // set, because a keyring was promised, and a skip otherwise. Without the first check, a
        // broken keyring setup would pass unnoticed as skipped.
        store_ = SecretServiceCredentialStore::connect();
        // tools/test/with-keyring.sh, which CTest runs this through, promises a keyring.
        if (!store_ && std::getenv("CORVALIS_TEST_KEYRING")) {
            FAIL() << "the private keyring of with-keyring.sh does not answer";
        }
        if (!store_) {
            GTEST_SKIP() << "no Secret Service answers on the session bus (CI has none; the in-memory "
                            "fallback is tested instead)";
        }
    }
    void TearDown() override {
        // GoogleTest runs the teardown even after a skipped or failed setup, when there may be no
        // store.
        if (store_) {
            for (const auto& key : used_) {
                store_->remove(key);
            }
        }
    }
    // Returns a copy, since the list may move its strings when another key is added.
    std::string key(const std::string& name) {
        used_.push_back("corvalis-test-" + std::to_string(::getpid()) + "-" + name);
        return used_.back();
    }

    std::unique_ptr<CredentialStore> store_;
    std::vector<std::string> used_;
};

TEST_P(CredentialStoreContract, WritesReadsReplacesAndRemoves) {
    LogCapture log;
    const auto password = key("GAS_PASSWORD");
    EXPECT_EQ(store_->read(password), std::nullopt);
    EXPECT_TRUE(store_->remove(password)); // nothing there is not a failure

    // Every round writes over the value of the one before, which covers replacement. The last
    // secret is empty and must read back as an empty string, distinct from the missing value that
    // a removed key gives.
    for (const std::string secret : {"hunter2", "pässwörd 密码", "with \"quotes\" and spaces", ""}) {
        SCOPED_TRACE(secret);
        ASSERT_TRUE(store_->write(password, secret));
        EXPECT_EQ(store_->read(password), secret);
    }
    EXPECT_TRUE(store_->remove(password));
    EXPECT_EQ(store_->read(password), std::nullopt);
    // The capture began before the first write, so it covers the whole life of this secret.
    EXPECT_FALSE(log.contains("hunter2"));
}

TEST_P(CredentialStoreContract, KeysDoNotShareSecrets) {
    const auto first = key("LastLoginPassword");
    const auto second = key("GAS_PASSWORD");
    ASSERT_TRUE(store_->write(first, "one"));
    ASSERT_TRUE(store_->write(second, "two"));
    EXPECT_TRUE(store_->remove(first));
    EXPECT_EQ(store_->read(first), std::nullopt);
    EXPECT_EQ(store_->read(second), "two");
}

// What a restart of the game sees: a new connection reads what the last one stored.
TEST(SecretServiceCredentialStore, ASecretOutlivesItsConnection) {
    auto first = SecretServiceCredentialStore::connect();
    if (!first) {
        GTEST_SKIP() << "no Secret Service answers on the session bus";
    }
    // The fixture's cleanup does not apply here, so the test removes the entry itself at the end.
    const std::string key = "corvalis-test-" + std::to_string(::getpid()) + "-LastLoginPassword";
    ASSERT_TRUE(first->write(key, "remembered"));
    // Closed before the second connection opens, so the value cannot come from anything the first
    // object held.
    first.reset();
    auto second = SecretServiceCredentialStore::connect();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->read(key), "remembered");
    EXPECT_TRUE(second->remove(key));
}

// The last argument names the runs after their backend. GoogleTest accepts letters, digits and
// underscores in such names, so a new backend needs a name of that form.
INSTANTIATE_TEST_SUITE_P(Backends, CredentialStoreContract,
                         testing::Values(Backend::Memory, Backend::SecretService),
                         [](const auto& info) { return backendName(info.param); });

} // namespace
} // namespace platform
