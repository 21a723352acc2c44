#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/credentials/CredentialStore.h"
#include "platform/prefs/PreferenceStore.h"

namespace Tessaro::main {

// Every key the game remembers between launches. A missing key reads as its type's default
// (0, 0.0, empty text); nothing initialises the store as a whole.
struct PreferenceKeys {
    // Settings and choices.
    static constexpr std::string_view Language = "Language";
    static constexpr std::string_view Line = "Line";
    static constexpr std::string_view DisplayQualityLevel = "DisplayQualityLevel";
    static constexpr std::string_view SetEffects = "SetEffects";
    static constexpr std::string_view SetGuideTaper = "SetGuideTaper";
    static constexpr std::string_view MusicDelay = "MusicDelay";
    static constexpr std::string_view LastPreviewLevel = "LastPreviewLevel";
    static constexpr std::string_view NowPlayingMode = "NowPlayingMode";

    // Per-level record suffixes, appended directly to a level's CompareLevelName.
    static constexpr std::string_view Percentage = "Percentage";
    static constexpr std::string_view DiamondCount = "DiamondCount";
    static constexpr std::string_view CrownCount = "CrownCount";
    static constexpr std::string_view Perfect_HasCrown = "Perfect_HasCrown";
    static constexpr std::string_view ChallengeScore = "ChallengeScore";

    // Collectibles and achievements (prefixes take the key or id directly after them).
    static constexpr std::string_view AchievementPrefix = "Achievement_";
    static constexpr std::string_view gotJadeRabbit = "gotJadeRabbit";
    static constexpr std::string_view MooncakeCount = "2024Mid-Autumn_mooncake_count";
    static constexpr std::string_view MooncakeGotPrefix = "mooncake_got";

    // Accounts.
    static constexpr std::string_view AccountEmail = "AccountEmail";
    static constexpr std::string_view AccountUsername = "AccountUsername";
    static constexpr std::string_view AccountDisplayName = "AccountDisplayName";
    static constexpr std::string_view AccountUID = "AccountUID";
    static constexpr std::string_view LastLoginEmail = "LastLoginEmail";
    static constexpr std::string_view GAS_UID = "GAS_UID";
    static constexpr std::string_view GAS_NAME = "GAS_NAME";
    static constexpr std::string_view GAS_EMAIL = "GAS_EMAIL";

    // Remembered passwords: kept in the platform's protected storage, never in the store.
    static constexpr std::string_view LastLoginPassword = "LastLoginPassword";
    static constexpr std::string_view GAS_PASSWORD = "GAS_PASSWORD";

    // The text values of the two on/off settings.
    static constexpr std::string_view Opened = "opened";
    static constexpr std::string_view Closed = "closed";

    // The quality level a full reset leaves.
    static constexpr int ResetQualityLevel = 2;
};

// The game's access to the saved player records and settings. A thin view over the
// engine's preference store (it owns nothing but the reference) plus the process's
// protected credential storage for the remembered passwords.
class PlayerRecords {
public:
    explicit PlayerRecords(platform::PreferenceStore& store);
    // The store the game runs with (platform::Preferences::store()).
    PlayerRecords();

    platform::PreferenceStore& store() const { return store_; }

    int language() const;
    int skinIndex() const;
    void setSkinIndex(int skin);
    int displayQualityLevel() const;
    // Effects are off only when switched "closed"; missing counts as on.
    bool effectsEnabled() const;
    // Guides are shown only when switched "opened"; missing counts as off.
    bool guideTapersShown() const;
    float musicDelay() const;

    // LEVEL's record under SUFFIX (PreferenceKeys::Percentage...); 0 when missing. Records
    // count by value, also when kept as a float.
    int levelRecord(std::string_view level, std::string_view suffix) const;
    // Best-only write: stores VALUE only when it beats the stored record by value. True when it did.
    bool raiseLevelRecord(std::string_view level, std::string_view suffix, int value);
    static std::string levelKey(std::string_view level, std::string_view suffix);

    // Removes every key and both remembered passwords, then stores and applies quality
    // level 2. A password the protected storage refuses to drop is logged by the storage.
    void deleteAll();

    // Remembered passwords by key name. A plain value that older builds left in the
    // preference store under KEY is moved into the protected storage on first use.
    // Nothing when none is remembered or the storage cannot be read.
    std::optional<std::string> readCredential(std::string_view key);
    // False when the protected storage refused it (nothing is then written in the clear).
    bool writeCredential(std::string_view key, std::string_view secret);
    // True when no secret remains under KEY afterwards.
    bool deleteCredential(std::string_view key);

    // The process's protected storage: opened once on first use. Tests and tools install
    // their own before that.
    static platform::CredentialStore& credentials();
    static void installCredentials(std::unique_ptr<platform::CredentialStore> credentials);

private:
    void migratePlain(std::string_view key);

    platform::PreferenceStore& store_;
};

} // namespace Tessaro::main
