#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Remembered secrets (passwords), by key name. Secrets never go to a file in the clear or to
// the log; key names are not secret and may be logged.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The secret under KEY; nothing when there is none or the storage cannot be read (logged).
    virtual std::optional<std::string> read(std::string_view key) = 0;
    // Stores SECRET under KEY, replacing any earlier one. False (logged) when it could not be.
    virtual bool write(std::string_view key, std::string_view secret) = 0;
    // Removes KEY's secret. True when none is stored afterwards, also when there was none.
    virtual bool remove(std::string_view key) = 0;
};

// The platform's protected storage: the Secret Service when one answers on the session bus,
// otherwise a store that forgets everything when the game ends (said once in the log).
std::unique_ptr<CredentialStore> openCredentialStore();

} // namespace platform
