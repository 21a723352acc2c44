#pragma once

#include <string_view>

#include "platform/credentials/CredentialStore.h"
#include "platform/prefs/PreferenceStore.h"

namespace platform {

enum class MigrationResult {
    NothingToMove, // no text under KEY in the preference store
    Moved,         // now in CREDENTIALS only; PREFS was flushed at once to drop the plain copy
    Failed,        // the credential store refused it; the plain value stays, to be tried again
};

// Older builds kept remembered passwords as plain text preferences. Moves a text value found
// under KEY in PREFS into CREDENTIALS (replacing what it held there), deletes it from PREFS
// and flushes PREFS so the plain copy leaves the disk too.
MigrationResult migratePlainCredential(PreferenceStore& prefs, CredentialStore& credentials,
                                       std::string_view key);

} // namespace platform
