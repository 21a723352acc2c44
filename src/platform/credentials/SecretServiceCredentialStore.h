#pragma once

#include "platform/credentials/CredentialStore.h"

namespace platform {

// Secrets in the desktop's Secret Service (through libsecret), in its default collection,
// under the schema "org.corvalis.Credential" with the key name as attribute "key".
// Calls block until the service answers.
class SecretServiceCredentialStore final : public CredentialStore {
public:
    // Null when no Secret Service answers on the session bus.
    static std::unique_ptr<SecretServiceCredentialStore> connect();

    std::optional<std::string> read(std::string_view key) override;
    bool write(std::string_view key, std::string_view secret) override;
    bool remove(std::string_view key) override;

private:
    SecretServiceCredentialStore() = default;
};

} // namespace platform
