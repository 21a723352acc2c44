/*
 * Checks the player's records against a preference store in a temporary folder and an in-memory
 * credential store. Values go in through PlayerRecords or straight into the store, and many checks
 * read them back through reopened(), which loads the folder afresh and so sees only what has
 * reached the disk. Settings, level records and the reset use the preferences; passwords go to the
 * credential store, which is installed statically and therefore removed again after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TempFolder.h"
#include "main/PlayerRecords.h"
#include "platform/credentials/MemoryCredentialStore.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene3d/QualitySettings.h"

namespace Tessaro::main {
namespace {

// Each test starts with an empty folder and an empty credential store, so nothing carries over
// between tests except the static quality level.
class Records : public testing::Test {
protected:
    corvalis_test::TempFolder folder{"corvalis-records"};
    std::unique_ptr<platform::PreferenceStore> store;
    // Not owned: PlayerRecords holds the store, and this pointer is good only until TearDown()
    // replaces it. It lets a test look at the credentials without going through PlayerRecords.
    platform::MemoryCredentialStore* credentials = nullptr;

    void SetUp() override {
        store = std::make_unique<platform::PreferenceStore>(folder.path());
        auto memory = std::make_unique<platform::MemoryCredentialStore>();
        // Taken before the move, which leaves `memory` empty.
        credentials = memory.get();
        PlayerRecords::installCredentials(std::move(memory));
    }
    void TearDown() override {
        PlayerRecords::installCredentials(nullptr);
        store.reset();
    }

    // What a later launch reads back from disk.
    platform::PreferenceStore reopened() const { return platform::PreferenceStore(folder.path()); }
};

TEST_F(Records, FirstStartReadsEveryDefault) {
    PlayerRecords records(*store);
    EXPECT_EQ(records.language(), 0);
    EXPECT_EQ(records.skinIndex(), 0);
    EXPECT_EQ(records.displayQualityLevel(), 0);
    EXPECT_TRUE(records.effectsEnabled());
    EXPECT_FALSE(records.guideTapersShown());
    EXPECT_EQ(records.musicDelay(), 0.0f);
    EXPECT_EQ(records.levelRecord("Level1", PreferenceKeys::Percentage), 0);
    EXPECT_EQ(records.levelRecord("Level1", PreferenceKeys::ChallengeScore), 0);
}

// The two settings default in opposite directions. Effects are off only for "closed" and guides
// are on only for "opened", so an unknown text gives effects on and guides off.
TEST_F(Records, OnOffSettingsFollowTheirOwnDefaults) {
    PlayerRecords records(*store);
    struct Case {
        std::string effects, guides;
        bool effectsOn, guidesOn;
    };
    for (const Case& c : {Case{"closed", "opened", false, true}, Case{"opened", "closed", true, false},
                          Case{"garbage", "garbage", true, false}}) {
        store->setText(PreferenceKeys::SetEffects, c.effects);
        store->setText(PreferenceKeys::SetGuideTaper, c.guides);
        EXPECT_EQ(records.effectsEnabled(), c.effectsOn) << c.effects;
        EXPECT_EQ(records.guideTapersShown(), c.guidesOn) << c.guides;
    }
}

// An equal value is refused as well as a lower one: after 60, both 40 and 60 return false. A
// missing key counts as 0, so raising to 0 is refused and creates no key.
TEST_F(Records, LevelRecordsAreOnlyRaisedAndKeptPerLevelName) {
    PlayerRecords records(*store);
    EXPECT_TRUE(records.raiseLevelRecord("Level1", PreferenceKeys::Percentage, 60));
    EXPECT_FALSE(records.raiseLevelRecord("Level1", PreferenceKeys::Percentage, 40));
    EXPECT_FALSE(records.raiseLevelRecord("Level1", PreferenceKeys::Percentage, 60));
    EXPECT_TRUE(records.raiseLevelRecord("Level2", PreferenceKeys::Percentage, 10));
    EXPECT_FALSE(records.raiseLevelRecord("Level3", PreferenceKeys::DiamondCount, 0)) << "0 never beats a missing key";

    // Nothing is saved explicitly before this, so raising a record must itself write to disk.
    const platform::PreferenceStore disk = reopened();
    EXPECT_EQ(disk.getInt("Level1Percentage"), 60) << "the suffix follows the name directly";
    EXPECT_EQ(disk.getInt("Level2Percentage"), 10);
    EXPECT_FALSE(disk.has("Level3DiamondCount"));
}

// A float record takes part in the comparison by its number: 12 does not beat 12.5, but 13 does.
// Reading the key as missing, and so as 0, would let a 5 replace the 100.
TEST_F(Records, ARecordKeptAsAFloatCountsByItsValue) {
    store->setFloat("Level1Percentage", 100.0f);
    store->setFloat("Level1DiamondCount", 12.5f);
    PlayerRecords records(*store);
    EXPECT_EQ(records.levelRecord("Level1", PreferenceKeys::Percentage), 100);
    EXPECT_FALSE(records.raiseLevelRecord("Level1", PreferenceKeys::Percentage, 5));
    EXPECT_FALSE(records.raiseLevelRecord("Level1", PreferenceKeys::DiamondCount, 12));
    EXPECT_TRUE(records.raiseLevelRecord("Level1", PreferenceKeys::DiamondCount, 13));

    const platform::PreferenceStore disk = reopened();
    // The refused raise leaves the float as it was, while the accepted one below replaces a float
    // with an int.
    EXPECT_EQ(disk.getFloat("Level1Percentage"), 100.0f);
    EXPECT_EQ(disk.getInt("Level1DiamondCount"), 13);
}

// The three keys cover a setting, a level record and a float, so the reset has to clear more than
// one kind of entry.
TEST_F(Records, FullResetDropsKeysAndPasswordsAndLeavesQualityTwo) {
    PlayerRecords records(*store);
    store->setInt(PreferenceKeys::Language, 3);
    store->setInt("Level1Percentage", 80);
    store->setFloat(PreferenceKeys::MusicDelay, 0.25f);
    ASSERT_TRUE(records.writeCredential(PreferenceKeys::LastLoginPassword, "secret-1"));
    ASSERT_TRUE(records.writeCredential(PreferenceKeys::GAS_PASSWORD, "secret-2"));
    // Neither the default nor the expected 2, so the check below shows that the reset applies the
    // level as well as storing it.
    platform::QualitySettings::setLevel(4);

    records.deleteAll();

    const platform::PreferenceStore disk = reopened();
    // The single entry is the quality level, written after the rest was dropped; a key that
    // survived would raise the count.
    ASSERT_EQ(disk.entries().size(), 1u);
    EXPECT_EQ(disk.getInt(PreferenceKeys::DisplayQualityLevel), 2);
    EXPECT_EQ(platform::QualitySettings::level(), 2);
    EXPECT_FALSE(records.readCredential(PreferenceKeys::LastLoginPassword));
    EXPECT_FALSE(records.readCredential(PreferenceKeys::GAS_PASSWORD));
    // Static state again, put back to 0 for later tests.
    platform::QualitySettings::setLevel(0);
}

TEST_F(Records, PasswordsLiveOnlyInProtectedStorageAndPlainOnesMoveThereOnce) {
    PlayerRecords records(*store);
    // Written straight into the preferences, past PlayerRecords, to stand for a password kept
    // there in plain text.
    store->setText(PreferenceKeys::GAS_PASSWORD, "left-by-an-old-build");

    // The read does the move: it returns the plain value, stores it as a credential and erases the
    // preference, on disk too. The two checks after it look at each side separately.
    EXPECT_EQ(records.readCredential(PreferenceKeys::GAS_PASSWORD), "left-by-an-old-build");
    EXPECT_FALSE(reopened().has(PreferenceKeys::GAS_PASSWORD)) << "the plain copy leaves the disk";
    EXPECT_EQ(credentials->read(PreferenceKeys::GAS_PASSWORD), "left-by-an-old-build");

    // A direct write goes to the credential store alone and leaves no copy in the preferences.
    ASSERT_TRUE(records.writeCredential(PreferenceKeys::LastLoginPassword, "new"));
    EXPECT_FALSE(reopened().has(PreferenceKeys::LastLoginPassword));
    EXPECT_EQ(records.readCredential(PreferenceKeys::LastLoginPassword), "new");

    EXPECT_TRUE(records.deleteCredential(PreferenceKeys::LastLoginPassword));
    // A deleted password reads as absent, not as an empty text.
    EXPECT_FALSE(records.readCredential(PreferenceKeys::LastLoginPassword));
}

} // namespace
} // namespace Tessaro::main
