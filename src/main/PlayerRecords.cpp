/*
 * Reads and writes settings and per-level records through a preference store held by reference,
 * and remembered passwords through one credential store shared by the whole process. Level records
 * are keyed by level name plus suffix and compared as numbers. The password calls first deal with
 * a plain copy under the same key: reading and writing try to move it into the credential store,
 * deleting drops it.
 */
#include "main/PlayerRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/credentials/PlainCredentialMigration.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene3d/QualitySettings.h"

namespace Tessaro::main {

namespace {

std::unique_ptr<platform::CredentialStore>& credentialSlot() {
    static std::unique_ptr<platform::CredentialStore> slot;
    return slot;
}

// A record kept as a float (an older build, a hand edit) counts by its value.
int wholeRecord(double value) {
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined. 87.9 gives 87, -0.5 gives -1, and 1e12 gives the largest int.
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::floor(value), lowest, highest));
}

} // namespace

PlayerRecords::PlayerRecords(platform::PreferenceStore& store) : store_(store) {}

PlayerRecords::PlayerRecords() : PlayerRecords(platform::Preferences::store()) {}

int PlayerRecords::language() const { return store_.getInt(PreferenceKeys::Language); }

int PlayerRecords::skinIndex() const { return store_.getInt(PreferenceKeys::Line); }

void PlayerRecords::setSkinIndex(int skin) { store_.setInt(PreferenceKeys::Line, skin); }

int PlayerRecords::displayQualityLevel() const { return store_.getInt(PreferenceKeys::DisplayQualityLevel); }

bool PlayerRecords::effectsEnabled() const {
    return store_.getText(PreferenceKeys::SetEffects) != PreferenceKeys::Closed;
}

bool PlayerRecords::guideTapersShown() const {
    return store_.getText(PreferenceKeys::SetGuideTaper) == PreferenceKeys::Opened;
}

float PlayerRecords::musicDelay() const { return store_.getFloat(PreferenceKeys::MusicDelay); }

std::string PlayerRecords::levelKey(std::string_view level, std::string_view suffix) {
    std::string key{level};
    key += suffix;
    return key;
}

int PlayerRecords::levelRecord(std::string_view level, std::string_view suffix) const {
    return wholeRecord(store_.getNumber(levelKey(level, suffix)).value_or(0.0));
}

bool PlayerRecords::raiseLevelRecord(std::string_view level, std::string_view suffix, int value) {
    const std::string key = levelKey(level, suffix);
    // Compared without rounding: a stored 87.5 refuses 87 and accepts 88, although levelRecord
    // reports 87. A missing record counts as 0, so a first value of 0 is not stored.
    if (value <= store_.getNumber(key).value_or(0.0)) {
        return false;
    }
    store_.setInt(key, value);
    return true;
}

void PlayerRecords::deleteAll() {
    store_.deleteAll();
    credentials().remove(PreferenceKeys::LastLoginPassword);
    credentials().remove(PreferenceKeys::GAS_PASSWORD);
    // Has to follow the store's deleteAll, which would erase the level again.
    store_.setInt(PreferenceKeys::DisplayQualityLevel, PreferenceKeys::ResetQualityLevel);
    platform::QualitySettings::setLevel(PreferenceKeys::ResetQualityLevel);
}

void PlayerRecords::migratePlain(std::string_view key) {
    platform::migratePlainCredential(store_, credentials(), key);
}

std::optional<std::string> PlayerRecords::readCredential(std::string_view key) {
    migratePlain(key);
    if (store_.has(key)) {
        // The protected storage refused the move; the plain copy is still the remembered one.
        return store_.getText(key);
    }
    return credentials().read(key);
}

bool PlayerRecords::writeCredential(std::string_view key, std::string_view secret) {
    migratePlain(key);
    return credentials().write(key, secret);
}

bool PlayerRecords::deleteCredential(std::string_view key) {
    // The plain copy is dropped rather than migrated: left behind, the next readCredential would
    // bring the password back.
    store_.deleteKey(key);
    return credentials().remove(key);
}

platform::CredentialStore& PlayerRecords::credentials() {
    auto& slot = credentialSlot();
    if (!slot) {
        slot = platform::openCredentialStore();
    }
    return *slot;
}

void PlayerRecords::installCredentials(std::unique_ptr<platform::CredentialStore> credentials) {
    // Destroys the store held before, so references taken earlier from credentials() end here.
    credentialSlot() = std::move(credentials);
}

} // namespace Tessaro::main
