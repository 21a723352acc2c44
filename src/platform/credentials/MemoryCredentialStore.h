#pragma once

#include <functional>
#include <map>

#include "platform/credentials/CredentialStore.h"

namespace platform {

// Keeps secrets in this process only; they are gone when the game ends. Never fails.
class MemoryCredentialStore final : public CredentialStore {
public:
    std::optional<std::string> read(std::string_view key) override;
    bool write(std::string_view key, std::string_view secret) override;
    bool remove(std::string_view key) override;

private:
    std::map<std::string, std::string, std::less<>> secrets_;
};

} // namespace platform
