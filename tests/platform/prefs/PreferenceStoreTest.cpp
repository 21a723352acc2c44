/*
 * Exercises a store that keeps typed int, float and text values under string keys and saves them
 * as prefs.json in a folder. The usual pattern is to write through one PreferenceStore, then build
 * another on the same folder and read back, so the value has gone through the disk and not just
 * through memory. Timing follows the policy: OnChange writes as a value changes, while OnFlush
 * holds changes until flush(). Later tests start from damaged, leftover or unwritable files and
 * check both what is loaded and what is left on disk.
 */
#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PrefsTestSupport.h"
#include "platform/prefs/PreferenceFile.h"

namespace platform {
namespace {

using corvalis_test::FileSizeLimit;
using corvalis_test::filesIn;
using corvalis_test::LogCapture;
using corvalis_test::readBytes;
using corvalis_test::TempFolder;
using corvalis_test::writeBytes;
using namespace std::string_literals;

TEST(PreferenceStore, ValuesSurviveReopenExactlyWithTheirTypes) {
    TempFolder folder;
    // Comparison with entries() goes element by element, so order counts: keys are listed and set
    // in byte order, capitals before lowercase. The s suffix on the escapes text keeps what
    // follows its embedded nul, and 1e-40f is subnormal, so a save that rounded it to zero would
    // show.
    const std::vector<PreferenceEntry> expected = {
        {"Language", 3},
        {"MusicDelay", 0.1f},
        {"big", std::numeric_limits<int>::max()},
        {"cjk", std::string("简体中文 日本語")},
        {"empty", std::string()},
        {"escapes", "quote \" backslash \\ newline \n nul \0 end"s},
        {"huge", -3.4e38f},
        {"small", std::numeric_limits<int>::min()},
        {"tiny", 1e-40f},
    };
    {
        PreferenceStore store(folder.path());
        for (const auto& entry : expected) {
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // The branches must be constexpr: the visitor is compiled once per held type,
                    // and a plain if would need a string to be accepted by setInt.
                    if constexpr (std::is_same_v<T, int>) {
                        store.setInt(entry.key, v);
                    } else if constexpr (std::is_same_v<T, float>) {
                        store.setFloat(entry.key, v);
                    } else {
                        store.setText(entry.key, v);
                    }
                },
                entry.value);
        }
        EXPECT_EQ(store.entries(), expected);
    }
    // The block above has destroyed the first store, so these values can come from the file alone.
    PreferenceStore reopened(folder.path());
    EXPECT_EQ(reopened.entries(), expected);
    EXPECT_EQ(reopened.keyType("MusicDelay"), PreferenceType::Float);
    EXPECT_EQ(typeName(reopened.entries()[0].type()), "int");
}

TEST(PreferenceStore, MissingKeysAndKeysOfAnotherTypeAnswerTheDefault) {
    TempFolder folder;
    PreferenceStore store(folder.path());
    EXPECT_EQ(store.getInt("none"), 0);
    EXPECT_EQ(store.getFloat("none"), 0.0f);
    EXPECT_EQ(store.getText("none"), "");
    EXPECT_EQ(store.getInt("none", 2), 2);
    EXPECT_EQ(store.getFloat("none", 1.5f), 1.5f);
    EXPECT_EQ(store.getText("none", "opened"), "opened");
    EXPECT_FALSE(store.has("none"));
    EXPECT_EQ(store.keyType("none"), std::nullopt);

    store.setInt("n", 5);
    store.setText("t", "9");
    // No conversion between types takes place: the int 5 read as a float gives the default 2.5,
    // not 5.0.
    EXPECT_EQ(store.getFloat("n", 2.5f), 2.5f);
    EXPECT_EQ(store.getText("n"), "");
    EXPECT_EQ(store.getInt("t", 1), 1);
    EXPECT_EQ(store.getFloat("t"), 0.0f);

    // One namespace: writing another type replaces the key.
    store.setText("n", "now text");
    EXPECT_EQ(store.keyType("n"), PreferenceType::Text);
    EXPECT_EQ(store.getInt("n"), 0);
    // Just "n" and "t" remain; a replaced key that also kept its int would make three.
    EXPECT_EQ(store.entries().size(), 2u);
}

TEST(PreferenceStore, DeletionsAreSaved) {
    TempFolder folder;
    {
        PreferenceStore store(folder.path());
        store.setInt("a", 1);
        store.setFloat("b", 2.0f);
        store.setText("c", "three");
        store.deleteKey("b");
        // Deleting an absent key has to be harmless, leaving "a" and "c" as the block's result.
        store.deleteKey("never there");
    }
    {
        PreferenceStore store(folder.path());
        EXPECT_EQ(store.entries(), (std::vector<PreferenceEntry>{{"a", 1}, {"c", std::string("three")}}));
        store.deleteAll();
        EXPECT_TRUE(store.entries().empty());
    }
    // The empty state must be saved as well, or "a" and "c" would come back from the old file
    // here.
    EXPECT_TRUE(PreferenceStore(folder.path()).entries().empty());
}

TEST(PreferenceStore, OnChangeSavesEveryChangeButNotARepeatedValue) {
    TempFolder folder;
    PreferenceStore store(folder.path(), SavePolicy::OnChange);
    store.setInt("LevelPercentage", 40);
    // The first store is still alive, so a second one can read 40 only if setInt() has already
    // written it.
    EXPECT_EQ(PreferenceStore(folder.path()).getInt("LevelPercentage"), 40);

    // Best-only records are written every frame tick; an unchanged value must not hit the disk.
    std::filesystem::remove(store.filePath());
    // With the file removed, its reappearance would reveal a write. Setting 40 again must leave it
    // absent, while 41 below brings it back.
    store.setInt("LevelPercentage", 40);
    EXPECT_FALSE(std::filesystem::exists(store.filePath()));
    store.setInt("LevelPercentage", 41);
    EXPECT_EQ(PreferenceStore(folder.path()).getInt("LevelPercentage"), 41);
}

TEST(PreferenceStore, OnFlushKeepsChangesInMemoryUntilFlushed) {
    TempFolder folder;
    PreferenceStore store(folder.path(), SavePolicy::OnFlush);
    store.setInt("Language", 2);
    store.setText("SetEffects", "closed");
    EXPECT_FALSE(std::filesystem::exists(store.filePath()));
    EXPECT_EQ(store.getInt("Language"), 2);

    EXPECT_TRUE(store.flush());
    // The flushing store is still open here, so the values read back were written by flush() and
    // not by its destructor.
    PreferenceStore reopened(folder.path());
    EXPECT_EQ(reopened.getInt("Language"), 2);
    EXPECT_EQ(reopened.getText("SetEffects"), "closed");
}

TEST(PreferenceStore, SavesIntoAFolderItCreates) {
    TempFolder folder;
    // Both nested levels have to be made by the save, since nothing in the test creates them.
    const auto nested = folder.path() / "data" / "corvalis";
    PreferenceStore(nested).setInt("Line", 1);
    EXPECT_EQ(PreferenceStore(nested).getInt("Line"), 1);
    EXPECT_EQ(filesIn(nested), std::vector<std::string>{"prefs.json"});
}

TEST(PreferenceStore, DamagedFileIsSetAsideLoggedAndReplacedByDefaults) {
    // The text value is a marker: several damaged files contain it, and the log check below fails
    // if the message quotes their content.
    PreferenceMap good{{"GAS_PASSWORD", std::string("hunter2")}, {"Language", 2}};
    const std::string goodFile = encodePreferences(good);
    // Each row breaks the file in a different way. Format 2 is well-formed JSON with a plausible
    // shape and is still refused, and an empty file counts as damage, not as an empty store.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not JSON", "hunter2 is not JSON"},
        {"cut short", goodFile.substr(0, goodFile.size() / 2)},
        {"empty", ""},
        {"raw control character in a text", "{\"format\": 1, \"entries\": {\"GAS_PASSWORD\": {\"type\": "
                                            "\"text\", \"value\": \"hunter2\x01\"}}}"},
        {"wrong shape", "[\"hunter2\"]"},
        {"unknown format", R"({"format": 2, "entries": {}})"},
        {"entries not an object", R"({"format": 1, "entries": ["hunter2"]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeBytes(folder / "prefs.json", c.bytes);
        // The capture must exist before the store, because the constructor loads the file and
        // logs.
        LogCapture log;
        PreferenceStore store(folder.path());

        EXPECT_TRUE(store.entries().empty());
        // The damaged file is moved, not copied, so prefs.json no longer exists until the next
        // save.
        EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"prefs.json.damaged-1"});
        EXPECT_EQ(readBytes(folder / "prefs.json.damaged-1"), c.bytes);
        // This stops the test on a wrong count, because lines()[0] is read below.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("damaged"));
        EXPECT_TRUE(log.contains("set aside as prefs.json.damaged-1"));
        EXPECT_FALSE(log.contains("hunter2")) << log.lines()[0];

        store.setInt("Language", 1);
        EXPECT_EQ(PreferenceStore(folder.path()).getInt("Language"), 1);
    }
}

TEST(PreferenceStore, EarlierSetAsideFilesAreNeverOverwritten) {
    TempFolder folder;
    // Number 1 is taken, so the file containing "second" has to move on to number 2.
    writeBytes(folder / "prefs.json.damaged-1", "first");
    writeBytes(folder / "prefs.json", "second");
    LogCapture log;
    PreferenceStore store(folder.path());
    EXPECT_EQ(readBytes(folder / "prefs.json.damaged-1"), "first");
    EXPECT_EQ(readBytes(folder / "prefs.json.damaged-2"), "second");
    EXPECT_TRUE(log.contains("set aside as prefs.json.damaged-2"));
}

TEST(PreferenceStore, CrashBeforeRenameLeavesTheOldFileToLoad) {
    TempFolder folder;
    PreferenceStore(folder.path()).setInt("LevelPercentage", 70);
    // What a crash mid-save leaves: a half-written temporary file beside the intact store.
    writeBytes(folder / "prefs.json.tmp-Xy12Ab", R"({"format": 1, "entries": {"LevelPerc)");

    LogCapture log;
    PreferenceStore store(folder.path());
    EXPECT_EQ(store.getInt("LevelPercentage"), 70);
    // The leftover is not valid JSON, so trying to load it would have been logged.
    EXPECT_TRUE(log.lines().empty());
    store.setInt("LevelPercentage", 80);
    EXPECT_EQ(PreferenceStore(folder.path()).getInt("LevelPercentage"), 80);
}

TEST(PreferenceStore, FailedSaveKeepsTheOldFileAndTheChanges) {
    TempFolder folder;
    PreferenceStore store(folder.path(), SavePolicy::OnFlush);
    store.setInt("LevelPercentage", 70);
    ASSERT_TRUE(store.flush());
    const std::string before = readBytes(store.filePath());

    store.setInt("LevelPercentage", 90);
    // At 256 KiB the text alone exceeds the 64 KiB limit set below, so the save must fail however
    // the rest is encoded.
    store.setText("padding", std::string(256 * 1024, 'x'));
    LogCapture log;
    {
        // The limit covers the whole process, so its block holds nothing but the flush; the retry
        // below runs with the old limit back.
        FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(store.flush());
    }
    EXPECT_TRUE(log.contains("could not save"));
    // Identical bytes show that the new content was never written over the existing file directly.
    EXPECT_EQ(readBytes(store.filePath()), before);
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"prefs.json"}); // no temporary left
    EXPECT_EQ(PreferenceStore(folder.path()).getInt("LevelPercentage"), 70);

    // Still unsaved, so the next flush tries again.
    EXPECT_EQ(store.getInt("LevelPercentage"), 90);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(PreferenceStore(folder.path()).getInt("LevelPercentage"), 90);
}

TEST(PreferenceStore, ValuesJsonCannotHoldNeverDamageTheFile) {
    TempFolder folder;
    PreferenceStore store(folder.path());
    store.setFloat("MusicDelay", 0.25f);
    LogCapture log;
    // JSON has no notation for NaN or infinity, so each call is refused with one log line and 0.25
    // stays.
    store.setFloat("MusicDelay", std::nanf(""));
    store.setFloat("MusicDelay", std::numeric_limits<float>::infinity());
    EXPECT_EQ(store.getFloat("MusicDelay"), 0.25f);
    EXPECT_EQ(log.lines().size(), 2u);

    store.setText("AccountDisplayName", std::string("bad \xff\xfe utf-8"));
    EXPECT_TRUE(store.flush());
    PreferenceStore reopened(folder.path());
    EXPECT_EQ(reopened.getFloat("MusicDelay"), 0.25f);
    // The bytes FF and FE are invalid in UTF-8. Each is replaced by U+FFFD, encoded as EF BF BD,
    // so two bytes become six and the rest of the text is kept.
    EXPECT_EQ(reopened.getText("AccountDisplayName"), "bad \xEF\xBF\xBD\xEF\xBF\xBD utf-8");
    EXPECT_FALSE(log.contains("damaged"));
}

} // namespace
} // namespace platform
