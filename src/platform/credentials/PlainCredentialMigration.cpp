#include "platform/credentials/PlainCredentialMigration.h"

#include <string>

#include "platform/core/Log.h"

namespace platform {

MigrationResult migratePlainCredential(PreferenceStore& prefs, CredentialStore& credentials,
                                       std::string_view key) {
    if (prefs.keyType(key) != PreferenceType::Text) {
        return MigrationResult::NothingToMove;
    }
    if (!credentials.write(key, prefs.getText(key))) {
        Log::write("credentials: \"" + std::string(key) +
                   "\" could not be moved into protected storage; it stays where it was until the next try");
        return MigrationResult::Failed;
    }
    prefs.deleteKey(key);
    if (!prefs.flush()) {
        // Protected storage has it and memory no longer does; the next successful save drops the
        // plain copy from disk.
        Log::write("credentials: \"" + std::string(key) + "\" moved, but its plain copy is still on disk");
    }
    return MigrationResult::Moved;
}

} // namespace platform
