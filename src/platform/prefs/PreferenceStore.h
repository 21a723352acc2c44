#pragma once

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
class PreferenceStore {
public:
    static constexpr std::string_view fileName = "prefs.json";

    // Loads FOLDER/prefs.json. A missing file is an empty store. A damaged or unreadable one is
    // renamed to prefs.json.damaged-N (kept for inspection, never overwritten), logged, and the
    // store starts empty.
    explicit PreferenceStore(std::filesystem::path folder, SavePolicy policy = SavePolicy::OnChange);
    // One owner per file: two copies would save over each other.
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    PreferenceStore(PreferenceStore&&) = default;
    PreferenceStore& operator=(PreferenceStore&&) = default;

    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getText(std::string_view key, std::string_view fallback = {}) const;

    void setInt(std::string_view key, int value);
    // A NaN or infinity cannot be saved; it is logged and the key keeps what it held.
    void setFloat(std::string_view key, float value);
    void setText(std::string_view key, std::string value);

    bool has(std::string_view key) const;
    // The type KEY holds; nothing when missing.
    std::optional<PreferenceType> keyType(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Saves unsaved changes. Returns false (and logs) when saving fails; the changes stay in
    // memory and the next flush or change tries again.
    bool flush();

    // The whole contents, sorted by key.
    std::vector<PreferenceEntry> entries() const;

    std::filesystem::path filePath() const { return folder_ / fileName; }

private:
    void load();
    void setAside(const std::string& reason);
    void store(std::string_view key, PreferenceValue value);
    void changed();
    bool save();
    const PreferenceValue* find(std::string_view key) const;

    std::filesystem::path folder_;
    SavePolicy policy_;
    PreferenceMap entries_;
    bool dirty_ = false;
};

} // namespace platform
