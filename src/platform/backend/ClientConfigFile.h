#pragma once
// The client configuration file: where the game's online screens go (docs/client-config.md).
// TOML, written by `corvalis-server init --client-config FILE` for a server it set up.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/backend/ClientConfig.h"

namespace platform {

// FILE's configuration, keys it leaves out at their defaults. Relative paths in it (ca_file)
// are taken from FILE's folder. Nothing, with ERROR naming the file, the key and the cause,
// when it cannot be read or holds a key or value that is not allowed.
std::optional<ClientConfig> loadClientConfigFile(const std::filesystem::path& file, std::string& error);

// The player's own file: $XDG_CONFIG_HOME/corvalis/client.toml, or ~/.config/corvalis/client.toml
// when XDG_CONFIG_HOME is unset, empty or relative. Nothing is created here.
std::filesystem::path userClientConfigFile();

// The configuration a run starts with: GIVEN when not empty, else the player's own file when
// it exists, else the defaults (a local server). `file` is empty for the defaults.
struct FoundClientConfig {
    ClientConfig config;
    std::filesystem::path file;
};
std::optional<FoundClientConfig> findClientConfig(const std::filesystem::path& given, std::string& error);

} // namespace platform
