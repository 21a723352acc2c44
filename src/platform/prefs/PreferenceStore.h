#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs/PreferenceFile.h"
#include "platform/prefs/PreferenceValue.h"

namespace platform {

enum class SavePolicy {
    // Every change that alters the contents is saved at once. The default: the store holds the
    // player's records, and a game that is killed or crashes (phones end apps without warning)
    // must not lose them. Writing a value equal to the stored one saves nothing, so the game's
    // best-only writes on every frame cost nothing once the record is stored.
    OnChange,
    // Changes stay in memory until flush(): for short-lived tools and runs that save once.
    OnFlush,
};

// The player's preferences: one flat namespace of int, float and text keys, kept in memory
// and saved atomically to FOLDER/prefs.json. A key holds one type at a time; writing it as
// another type replaces it, and reading it as a type it does not hold answers the default,
// as a missing key does. Not thread-safe: it lives on the frame thread.
//
// What the file holds is never lost to a save: whatever the store could not take in from it
// is first kept elsewhere, or the store refuses to save over it.
class PreferenceStore {
public:
    static constexpr std::string_view fileName = "prefs.json";
    // Generous: a store with long texts reaches a few tens of MB. The bound keeps a huge or
    // endless file from exhausting memory; a save that would pass it is refused, so the store
    // never writes what it would not read back.
    static constexpr std::size_t maxFileBytes = 64 * 1024 * 1024;
    // Temporary files of an interrupted save younger than this may belong to a save running
    // now in another process sharing the folder; they are left for a later start.
    static constexpr std::chrono::seconds staleTemporaryAge{60};

    // Opens FOLDER/prefs.json; every problem below is logged, and each leaves the store usable
    // in memory.
    // - The folder cannot be written (read-only, or a file): said at once; saves will fail.
    // - Temporary files that interrupted saves left are removed (stale ones only).
    // - A missing file is an empty store.
    // - A file that cannot be read (no permission, too large, not a regular file: a link,
    //   a pipe, a folder) is left as it is, and saves are refused while it is there.
    // - A file that was read but is not a store file is renamed to prefs.json.damaged-N (kept
    //   for inspection, never overwritten) and the store starts empty.
    // - Entries that hold no value the store keeps are written to prefs.json.damaged-N as a
    //   store file of their own; every other entry is kept.
    // When a damaged file or entry cannot be set aside, saves are refused as for a file that
    // cannot be read.
    explicit PreferenceStore(std::filesystem::path folder, SavePolicy policy = SavePolicy::OnChange);
    // One owner per file: two copies would save over each other.
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    PreferenceStore(PreferenceStore&&) = default;
    PreferenceStore& operator=(PreferenceStore&&) = default;

    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getText(std::string_view key, std::string_view fallback = {}) const;
    // The value of an int or a float key, whichever of the two it holds: for comparing records
    // by value. Nothing for a text or a missing key.
    std::optional<double> getNumber(std::string_view key) const;

    void setInt(std::string_view key, int value);
    // A NaN or infinity cannot be saved; it is logged and the key keeps what it held.
    void setFloat(std::string_view key, float value);
    void setText(std::string_view key, std::string value);

    bool has(std::string_view key) const;
    // The type KEY holds; nothing when missing.
    std::optional<PreferenceType> keyType(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Saves unsaved changes. Returns false (and logs) when saving fails or is refused; the
    // changes stay in memory and the next flush or change tries again.
    bool flush();

    // Why the last save failed or was refused; before any save, why one would (a folder that
    // cannot be written, a file that could not be read). Empty once a save succeeds.
    const std::string& lastSaveError() const { return lastSaveError_; }
    bool healthy() const { return lastSaveError_.empty(); }

    // The whole contents, sorted by key.
    std::vector<PreferenceEntry> entries() const;

    std::filesystem::path filePath() const { return folder_ / fileName; }

private:
    void checkFolder();
    void removeInterruptedSaves();
    void load();
    void setAsideFile(const std::string& reason);
    void setAsideEntries(const DecodedPreferences& decoded);
    void protectFile(const std::string& why);
    bool savesRefused();
    void store(std::string_view key, PreferenceValue value);
    void changed();
    bool save();
    bool failSave(std::string error);
    const PreferenceValue* find(std::string_view key) const;

    std::filesystem::path folder_;
    SavePolicy policy_;
    PreferenceMap entries_;
    bool dirty_ = false;
    // Why prefs.json must not be saved over (it holds what the store could not keep
    // elsewhere); empty when saving is allowed. Lifted once the file is gone.
    std::string protectedFile_;
    std::string lastSaveError_;
};

} // namespace platform
