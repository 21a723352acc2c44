/*
 * Chooses the credential backend at run time, trying the Secret Service first and falling back to
 * a store in memory.
 */
#include "platform/credentials/CredentialStore.h"

#include "platform/core/Log.h"
#include "platform/credentials/MemoryCredentialStore.h"
#include "platform/credentials/SecretServiceCredentialStore.h"

namespace platform {

std::unique_ptr<CredentialStore> openCredentialStore() {
    if (auto secretService = SecretServiceCredentialStore::connect()) {
        return secretService;
    }
    // Reached only when connect() gave a null pointer, so the caller gets a non-null store either
    // way.
    Log::write("credentials are kept in memory only: no Secret Service available");
    return std::make_unique<MemoryCredentialStore>();
}

} // namespace platform
