// Files the store meets that it did not write, or that a crash left: whatever they are, a
// stored record is never lowered and never lost, and the game never hangs on them.
#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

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
using Json = nlohmann::json;
namespace fs = std::filesystem;

// A valid store file with a single record of 100, made by the store's own encoder. Tests plant it
// and look for 100 afterwards; the values they save over it, such as 5, differ, so a lost record
// shows.
const std::string fullRecord = encodePreferences({{"LevelPercentage", 100}});

// Permission bits do not stop root, so cases built on them ask this first and are skipped when it
// holds.
bool runningAsRoot() { return ::geteuid() == 0; }

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Lets the process open no new file. As root, permission bits deny nothing, so this stands in
// for a file the game may not open: both make open() fail with something other than "missing".
class NoFreeFileDescriptors {
public:
    // open() returns the lowest free number, so every number below it is in use. RLIMIT_NOFILE is
    // one more than the highest number allowed: with 0 to 4 taken, the probe gets 5, and a limit
    // of 5 makes the next open() fail with EMFILE. Descriptors that are already open keep working.
    NoFreeFileDescriptors() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowestFree);
        rlimit lowered = saved_;
        // Only the soft limit drops. The hard limit stays as it was, which lets the destructor
        // raise the soft one again without privileges.
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~NoFreeFileDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }
    NoFreeFileDescriptors(const NoFreeFileDescriptors&) = delete;
    NoFreeFileDescriptors& operator=(const NoFreeFileDescriptors&) = delete;

private:
    rlimit saved_{};
};

// A blocking open of a named pipe would hang the test forever: end the process instead.
class HangGuard {
public:
    // SIGALRM's default action ends the process after 120 seconds. A process has a single alarm,
    // so a second guard alive at the same time would replace this one's; the destructor cancels it
    // so that later tests are not killed.
    HangGuard() { ::alarm(120); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

// What stands at PATH, in enough detail to tell whether anything replaced or changed it.
std::string describe(const fs::path& path) {
    // lstat() looks at a symbolic link itself, not at its target, so replacing the link with a
    // regular file changes the description.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return "nothing";
    }
    // The mode holds type and permissions, the inode gives away a file renamed into place even
    // with equal bytes, and size and time give away a write in place. The text is only compared
    // for equality, so the nanoseconds need no padding.
    return std::to_string(info.st_mode) + " " + std::to_string(info.st_ino) + " " + std::to_string(info.st_size) +
           " " + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

bool anySetAside(const fs::path& folder) {
    for (const auto& name : filesIn(folder)) {
        if (contains(name, "damaged")) {
            return true;
        }
    }
    return false;
}

// Each case goes through the same stages: plant the obstacle, open a store on it, try to save 5,
// check that nothing on disk moved, then clear the obstacle and save for real.
TEST(HostilePreferenceFiles, AFileThatCannotBeReadIsLeftInPlaceAndNeverSavedOver) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> make;
        // The start of the reason the log gives in brackets. The check leaves the closing bracket
        // out, so the message may go on after it.
        const char* reason;
        // The limit holds only while the store is constructed, not during the saves that follow.
        bool withoutFreeDescriptors = false;
        bool needsPermissionBits = false;
        // Undoes what keeps the file from being read, for checking that the record is intact.
        std::function<void(const fs::path& file)> restore = nullptr;
    };
    const Case cases[] = {
        {"permission denied",
         [](const fs::path& file) {
             // The record has to be written before the permissions go, or this write would be
             // denied too.
             writeBytes(file, fullRecord);
             fs::permissions(file, fs::perms::none);
         },
         "cannot open: Permission denied", false, true,
         [](const fs::path& file) { fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); }},
        {"no file can be opened", [](const fs::path& file) { writeBytes(file, fullRecord); },
         "cannot open: Too many open files", true, false, [](const fs::path&) {}},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, "a folder, not a regular file"},
        {"a named pipe", [](const fs::path& file) { ::mkfifo(file.c_str(), 0600); }, "a named pipe, not a regular file"},
        {"a link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
         "a symbolic link"},
        {"a link to a store file",
         [](const fs::path& file) {
             writeBytes(file.parent_path() / "kept.json", fullRecord);
             // The target is relative, so it resolves in the link's own folder. It is a perfectly
             // good record, which shows that the link itself is the ground for refusal. The
             // restore step renames the target over the link, which replaces the link.
             fs::create_symlink("kept.json", file);
         },
         "a symbolic link", false, false,
         [](const fs::path& file) { fs::rename(file.parent_path() / "kept.json", file); }},
        {"larger than the bound",
         [](const fs::path& file) {
             writeBytes(file, fullRecord);
             fs::resize_file(file, PreferenceStore::maxFileBytes + 1); // sparse: costs no disk
         },
         "larger than the 67108864 bytes the store reads"},
    };
    // One guard spans the whole loop, so the 120 seconds are shared by all cases.
    const HangGuard guard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissionBits && runningAsRoot()) {
            continue; // root reads it anyway; "no file can be opened" covers the same path
        }
        TempFolder folder;
        const fs::path file = folder / "prefs.json";
        c.make(file);
        const std::string before = describe(file);

        LogCapture log;
        std::unique_ptr<PreferenceStore> store;
        if (c.withoutFreeDescriptors) {
            // The limit ends with this block. By the time of the flush below files can be opened
            // again, so its failure cannot come from a lack of descriptors.
            const NoFreeFileDescriptors none;
            store = std::make_unique<PreferenceStore>(folder.path());
        } else {
            store = std::make_unique<PreferenceStore>(folder.path());
        }
        EXPECT_TRUE(store->entries().empty());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("prefs.json cannot be read (" + std::string(c.reason))) << log.lines()[0];
        EXPECT_TRUE(log.contains("left as it is"));
        EXPECT_FALSE(store->healthy());

        // The run that follows reaches 5 %: it must not replace the 100 % it could not read.
        log.clear();
        store->setInt("LevelPercentage", 5);
        EXPECT_FALSE(store->flush());
        EXPECT_TRUE(log.contains("could not save"));
        EXPECT_TRUE(contains(store->lastSaveError(), "could not be read and is not saved over"))
            << store->lastSaveError();
        // Comparing descriptions instead of contents also works for the folder, the pipe and the
        // endless device, which cannot be read back as bytes.
        EXPECT_EQ(describe(file), before);
        // Setting aside is for contents that were read and not understood. A file that was never
        // read keeps its own name.
        EXPECT_FALSE(anySetAside(folder.path()));
        if (c.restore) {
            c.restore(file);
            EXPECT_EQ(PreferenceStore(folder.path()).getInt("LevelPercentage"), 100);
        }

        // Once nothing is left there to lose, saving works again.
        fs::remove(file);
        // The same store still holds the 5 from the refused save, so this flush writes it without
        // another setInt().
        EXPECT_TRUE(store->flush());
        EXPECT_TRUE(store->healthy());
        EXPECT_EQ(PreferenceStore(folder.path()).getInt("LevelPercentage"), 5);
    }
}

TEST(HostilePreferenceFiles, UndecodableEntriesAreSetAsideAloneAndTheOthersKept) {
    const struct {
        const char* key;
        // Raw JSON, parsed below. Several values share a marker word, so that one search of the
        // log can show that no value leaked into it. 4294967296 is 2^32, which would turn into 0
        // if it were simply cut to 32 bits.
        const char* item;
        const char* reason;
    } bad[] = {
        {"flag", R"({"type": "bool", "value": "hunter2"})", "a type the store does not keep"},
        {"huge", R"({"type": "int", "value": 1e308})", "an int value that is not a whole number in the int range"},
        {"wide", R"({"type": "int", "value": 4294967296})", "an int value that is not a whole number in the int range"},
        {"half", R"({"type": "int", "value": 2.5})", "an int value that is not a whole number in the int range"},
        {"word", R"({"type": "int", "value": "hunter2"})", "an int value that is not a number"},
        {"far", R"({"type": "float", "value": -1e300})", "a float value out of the float range"},
        {"number", R"({"type": "text", "value": 5})", "a text value that is not a text"},
        {"bare", R"("hunter2")", "not an object with a type and a value"},
        {"untyped", R"({"value": "hunter2"})", "not an object with a type and a value"},
    };
    // LevelPercentage is written as 100.0 on purpose: a whole number in floating form still counts
    // as an int, while the 2.5 above does not.
    Json entries = Json::parse(R"({
        "Language": {"type": "int", "value": 2},
        "LevelPercentage": {"type": "int", "value": 100.0},
        "MusicDelay": {"type": "float", "value": 0.25},
        "GAS_EMAIL": {"type": "text", "value": "player@example.org"}
    })");
    // The bad entries are also collected on their own, to be compared with the side file later.
    Json badEntries = Json::object();
    for (const auto& b : bad) {
        badEntries[b.key] = Json::parse(b.item);
        entries[b.key] = badEntries[b.key];
    }
    const std::string original = Json{{"format", 1}, {"entries", entries}}.dump(2);
    TempFolder folder;
    writeBytes(folder / "prefs.json", original);

    LogCapture log;
    PreferenceStore store(folder.path());
    // The comparison depends on order, so this list is in key order. 0.25 is exact in a float and
    // can be compared with ==.
    const std::vector<PreferenceEntry> good = {
        {"GAS_EMAIL", std::string("player@example.org")}, {"Language", 2}, {"LevelPercentage", 100}, {"MusicDelay", 0.25f}};
    EXPECT_EQ(store.entries(), good);
    // Bad entries alone do not make the store unhealthy, as long as they were kept in the side
    // file.
    EXPECT_TRUE(store.healthy());

    // Each bad entry is logged once, by key and reason, never by value.
    ASSERT_EQ(log.lines().size(), std::size(bad));
    for (const auto& b : bad) {
        SCOPED_TRACE(b.key);
        EXPECT_TRUE(log.contains("entry \"" + std::string(b.key) + "\" of " + (folder / "prefs.json").string() +
                                 " cannot be read (" + b.reason + "); set aside in prefs.json.damaged-1"));
    }
    EXPECT_FALSE(log.contains("hunter2"));

    // The side file is a store file of the bad entries exactly as they stood; prefs.json is
    // untouched until the next save.
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"prefs.json", "prefs.json.damaged-1"}));
    EXPECT_EQ(Json::parse(readBytes(folder / "prefs.json.damaged-1")), (Json{{"format", 1}, {"entries", badEntries}}));
    // Bytes are compared here, not parsed JSON, so even a rewrite with equal meaning would fail.
    EXPECT_EQ(readBytes(folder / "prefs.json"), original);

    // No flush() follows, so the default policy has to save within this call. That save leaves the
    // bad entries out of prefs.json, which is why reopening logs nothing and makes no second side
    // file.
    store.setInt("Line", 1);
    log.clear();
    PreferenceStore reopened(folder.path());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(reopened.entries().size(), good.size() + 1);
    EXPECT_EQ(reopened.getInt("LevelPercentage"), 100);
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"prefs.json", "prefs.json.damaged-1"}));
}

TEST(HostilePreferenceFiles, EntriesThatCannotBeSetAsideAreNeverSavedOver) {
    // The undecodable entry carries 128 KiB of text, twice the 64 KiB file limit set below, so its
    // side file cannot fit. The original is written before that limit applies.
    const std::string original =
        R"({"format": 1, "entries": {"LevelPercentage": {"type": "int", "value": 100}, "big": {"type": "bool", "value": ")" +
        std::string(128 * 1024, 'x') + R"("}}})";
    TempFolder folder;
    writeBytes(folder / "prefs.json", original);

    LogCapture log;
    std::unique_ptr<PreferenceStore> store;
    {
        const FileSizeLimit limit(64 * 1024); // the side file cannot be written whole
        store = std::make_unique<PreferenceStore>(folder.path());
    }
    EXPECT_EQ(store->getInt("LevelPercentage"), 100);
    EXPECT_TRUE(log.contains("entry \"big\""));
    EXPECT_TRUE(log.contains("could not be set aside"));
    EXPECT_FALSE(store->healthy());
    // The side file that was cut short must not stay behind either.
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"prefs.json"});

    // The size limit is gone by now, so the refusal comes from the entries that exist nowhere but
    // in prefs.json.
    store->setInt("Line", 1);
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(contains(store->lastSaveError(), "holds entries that could not be set aside"));
    EXPECT_EQ(readBytes(folder / "prefs.json"), original);
}

TEST(HostilePreferenceFiles, AFolderThatCannotBeWrittenIsSaidAtStartAndEverySaveFails) {
    const struct {
        const char* name;
        // Returns the folder to hand to the store, which need not exist or be a folder.
        std::function<fs::path(const fs::path& root)> make;
        // Starts at the last part of the path, so the temporary folder's name does not matter. In
        // the second case it names the file that blocks the way, not the folder wanted below it.
        const char* reason;
        bool needsPermissionBits = false;
    } cases[] = {
        {"a file",
         [](const fs::path& root) {
             writeBytes(root / "prefs", fullRecord);
             return root / "prefs";
         },
         "prefs is not a folder"},
        {"inside a file",
         [](const fs::path& root) {
             writeBytes(root / "file", "");
             return root / "file" / "corvalis";
         },
         "file is not a folder"},
        {"read-only",
         [](const fs::path& root) {
             fs::create_directory(root / "ro");
             // Read and execute let the folder be listed and entered; without write, no file can
             // be created in it.
             fs::permissions(root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
             return root / "ro";
         },
         "ro cannot be written (Permission denied)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissionBits && runningAsRoot()) {
            continue; // root writes there anyway; the other cases take the same path
        }
        TempFolder root;
        const fs::path folder = c.make(root.path());
        LogCapture log;
        PreferenceStore store(folder);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains(c.reason)) << log.lines()[0];
        EXPECT_TRUE(log.contains("records and settings will not be saved"));
        EXPECT_FALSE(store.healthy());
        // The error is already there before any save was tried.
        EXPECT_TRUE(contains(store.lastSaveError(), c.reason));

        store.setInt("LevelPercentage", 100);
        EXPECT_FALSE(store.flush());
        EXPECT_FALSE(store.healthy());
        // The value is still served from memory for the rest of the run.
        EXPECT_EQ(store.getInt("LevelPercentage"), 100);
    }
}

TEST(HostilePreferenceFiles, StaleTemporaryFilesOfInterruptedSavesAreRemovedAtStart) {
    TempFolder folder;
    writeBytes(folder / "prefs.json", fullRecord);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The time is set after the write, since writing would make it fresh again. The 4096 bytes
    // turn up in the log lines checked below.
    const auto put = [&](const std::string& name, bool isOld) {
        writeBytes(folder / name, std::string(4096, 'x'));
        if (isOld) {
            fs::last_write_time(folder / name, old);
        }
    };
    put("prefs.json.tmp-Ab12Cd", true);
    put("prefs.json.tmp-Ef34Gh", true);
    // Fresh1, Locked, Folder and Link12 all have six letters or digits like a real leftover, so
    // only age, lock or file type can spare them. The three names after Locked are old and
    // unlocked, and are spared by their form alone.
    put("prefs.json.tmp-Fresh1", false);      // may be a save running in another game
    put("prefs.json.tmp-Locked", true);       // a save that has been running for long
    put("prefs.json.tmp-abc", true);          // not a name our saves make
    put("prefs.json.tmp-Ab12Cd.mine", true);
    put("prefs.json.tmp-Ab-2Cd", true);
    put("other.json.tmp-Ab12Cd", true);
    fs::create_directory(folder / "prefs.json.tmp-Folder");
    fs::last_write_time(folder / "prefs.json.tmp-Folder", old);
    put("kept", true);
    // The target is an old regular file, so a check that followed the link would take it for a
    // leftover.
    fs::create_symlink("kept", folder / "prefs.json.tmp-Link12");

    // An flock() lock belongs to this one open of the file, so it also conflicts with an open by
    // the store in the same process. It has to be held until the constructor is done; closing the
    // descriptor releases it.
    const int lock = ::open((folder / "prefs.json.tmp-Locked").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    LogCapture log;
    PreferenceStore store(folder.path());
    ::close(lock);

    EXPECT_EQ(store.getInt("LevelPercentage"), 100);
    EXPECT_EQ(filesIn(folder.path()),
              (std::vector<std::string>{"kept", "other.json.tmp-Ab12Cd", "prefs.json", "prefs.json.tmp-Ab-2Cd",
                                        "prefs.json.tmp-Ab12Cd.mine", "prefs.json.tmp-Folder", "prefs.json.tmp-Fresh1",
                                        "prefs.json.tmp-Link12", "prefs.json.tmp-Locked", "prefs.json.tmp-abc"}));
    // One line for each removed file; those left alone are not mentioned.
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.contains("removed prefs.json.tmp-Ab12Cd (4096 bytes), left by a save that was cut short"));
    EXPECT_TRUE(log.contains("removed prefs.json.tmp-Ef34Gh (4096 bytes)"));
}

// A file over the bound would be refused at the next start, and the record in it with it, so the
// save has to fail while the smaller file is still in place.
TEST(HostilePreferenceFiles, ASaveThatWouldPassTheReadBoundIsRefused) {
    TempFolder folder;
    // With OnFlush the oversized text reaches the disk only through the flush() under test.
    PreferenceStore store(folder.path(), SavePolicy::OnFlush);
    store.setInt("LevelPercentage", 100);
    ASSERT_TRUE(store.flush());
    // The text alone fills the bound of 67108864 bytes, so the key and the JSON around it push the
    // file past it.
    store.setText("padding", std::string(PreferenceStore::maxFileBytes, 'x'));
    LogCapture log;
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(contains(store.lastSaveError(), "more than the 67108864 the store reads back"));
    EXPECT_EQ(PreferenceStore(folder.path()).getInt("LevelPercentage"), 100);
}

} // namespace
} // namespace platform
