#pragma once

#include <string>

#include "platform/core/WorldSystem.h"

namespace platform {

class World;

// Where the game's online screens go. Read from the client configuration file at start-up,
// never built into the code; the defaults reach a local corvalis-server.
struct ClientConfig {
    std::string serverUrl = "https://127.0.0.1:8443"; // no trailing slash
    std::string titleId;       // empty: the server's default title
    std::string caFile;        // PEM to trust instead of the system store; empty: the system store
    std::string appid;         // own-server log-in application
    std::string apptoken;      // its token (the cipher's key source): never logged
    std::string ownLoginIvHex; // the own-server log-in's fixed IV, 32 hex digits, as the server has it
    // The desktop log-in's own account; empty: the desktop log-in does nothing by itself. Its
    // password lives in the credential store (ownLoginPasswordKey), never in a file.
    std::string desktopEmail;

    static constexpr const char* ownLoginPasswordKey = "WindowsLoginPassword";

    std::string ownLoginUrl() const { return serverUrl + "/login/encrypted/"; }
};

// The world's client configuration. apply() hands the server, title and CA file to the HTTP
// and back-end systems; call it before the first request.
class ClientConfigSystem : public WorldSystem {
public:
    explicit ClientConfigSystem(World& world) : world_(world) {}

    void apply(ClientConfig config);
    const ClientConfig& config() const { return config_; }

private:
    World& world_;
    ClientConfig config_;
};

} // namespace platform
