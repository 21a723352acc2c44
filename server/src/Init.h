#pragma once
// `corvalis-server init`: a configuration, a database, a title, an application and a
// self-signed development certificate in one folder.

#include <filesystem>
#include <string>

namespace corvalis::server {

// Writes a self-signed certificate (EC P-256, localhost, 127.0.0.1, ::1) valid for `days`.
void writeSelfSignedCertificate(const std::filesystem::path& cert, const std::filesystem::path& key, int days);
// An empty databaseUrl sets up SQLite in the folder, else that PostgreSQL database. A
// clientConfig names the game's client configuration file to write for this server
// (docs/client-config.md; readable by its owner only: it holds the app token).
int runInit(const std::filesystem::path& dir, bool plainHttp, int port, const std::string& databaseUrl,
            const std::filesystem::path& clientConfig);

} // namespace corvalis::server
