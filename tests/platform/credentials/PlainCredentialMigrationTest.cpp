/*
 * Moves a password from the plain preferences file into a credential store and checks both ends of
 * the move. Each test first writes a preferences file with a password and an unrelated entry, then
 * opens it again and runs the migration. On success the plain copy must be gone from memory and
 * disk. If the store refuses the secret, the plain copy must survive, since it is then the last
 * one. Results on disk are read through a fresh store or as raw bytes, not through the object that
 * the migration used.
 */
#include "platform/credentials/PlainCredentialMigration.h"

#include <gtest/gtest.h>

#include "platform/credentials/MemoryCredentialStore.h"
#include "platform/prefs/PrefsTestSupport.h"

namespace platform {
namespace {

using corvalis_test::readBytes;
using corvalis_test::TempFolder;

// Protected storage that is there but refuses to store (a locked keyring, say).
class RefusingCredentialStore final : public CredentialStore {
public:
    std::optional<std::string> read(std::string_view) override { return std::nullopt; }
    // This refusal is what drives the migration into its failure path.
    bool write(std::string_view, std::string_view) override { return false; }
    bool remove(std::string_view) override { return true; }
};

// OnFlush, so the test shows the migration itself takes the plain copy off the disk.
void savePlainPassword(const TempFolder& folder) {
    PreferenceStore prefs(folder.path(), SavePolicy::OnFlush);
    prefs.setText("GAS_PASSWORD", "hunter2");
    prefs.setText("GAS_EMAIL", "player@example.org");
    // In a helper, a fatal assertion returns from the helper alone, and the calling test goes on
    // with its failure recorded. The store is closed on return, before the test opens the same
    // folder.
    ASSERT_TRUE(prefs.flush());
}

TEST(PlainCredentialMigration, MovesThePlainValueOnceAndTakesItOffTheDisk) {
    TempFolder folder;
    savePlainPassword(folder);
    PreferenceStore prefs(folder.path(), SavePolicy::OnFlush);
    MemoryCredentialStore credentials;

    EXPECT_EQ(migratePlainCredential(prefs, credentials, "GAS_PASSWORD"), MigrationResult::Moved);
    EXPECT_EQ(credentials.read("GAS_PASSWORD"), "hunter2");
    EXPECT_FALSE(prefs.has("GAS_PASSWORD"));
    // Searches the raw file, so a copy left anywhere in it would be found, even under another key.
    // The test itself never flushes after the migration.
    EXPECT_EQ(readBytes(prefs.filePath()).find("hunter2"), std::string::npos);
    // A new store has to load from the folder, which shows that rewriting the file kept the
    // unrelated entry.
    EXPECT_EQ(PreferenceStore(folder.path()).getText("GAS_EMAIL"), "player@example.org");

    // A later launch finds nothing to move and leaves a newer credential alone.
    ASSERT_TRUE(credentials.write("GAS_PASSWORD", "newer"));
    // The plain entry is the sign that there is work to do. Once it is gone, the stored credential
    // is not overwritten, so running this at every launch does not bring back an old password.
    EXPECT_EQ(migratePlainCredential(prefs, credentials, "GAS_PASSWORD"), MigrationResult::NothingToMove);
    EXPECT_EQ(credentials.read("GAS_PASSWORD"), "newer");
}

TEST(PlainCredentialMigration, KeepsThePlainValueWhenProtectedStorageRefusesIt) {
    TempFolder folder;
    savePlainPassword(folder);
    PreferenceStore prefs(folder.path(), SavePolicy::OnFlush);
    RefusingCredentialStore credentials;
    corvalis_test::LogCapture log;

    EXPECT_EQ(migratePlainCredential(prefs, credentials, "GAS_PASSWORD"), MigrationResult::Failed);
    // Read from disk by a new store: the password must still be there, or a refusal would lose it
    // for good.
    EXPECT_EQ(PreferenceStore(folder.path()).getText("GAS_PASSWORD"), "hunter2");
    // The log has to name the key that failed without giving away its value.
    EXPECT_TRUE(log.contains("GAS_PASSWORD"));
    EXPECT_FALSE(log.contains("hunter2"));
}

} // namespace
} // namespace platform
