/*
 * Answers credential calls from an ordered map, so a read returns what the last write under that
 * key left there.
 */
#include "platform/credentials/MemoryCredentialStore.h"

namespace platform {

std::optional<std::string> MemoryCredentialStore::read(std::string_view key) {
    const auto found = secrets_.find(key);
    if (found == secrets_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool MemoryCredentialStore::write(std::string_view key, std::string_view secret) {
    secrets_.insert_or_assign(std::string(key), std::string(secret));
    return true;
}

bool MemoryCredentialStore::remove(std::string_view key) {
    // A missing key counts as removed, so the answer is true either way.
    if (const auto found = secrets_.find(key); found != secrets_.end()) {
        secrets_.erase(found);
    }
    return true;
}

} // namespace platform
