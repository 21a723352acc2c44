#pragma once
// `corvalis-server init`: a configuration, a database, a title, an application and a
// self-signed development certificate in one folder.

#include <filesystem>
#include <string>

namespace corvalis::server {

// Writes a self-signed certificate (EC P-256, localhost, 127.0.0.1, ::1) valid for `days`.
void writeSelfSignedCertificate(const std::filesystem::path& cert, const std::filesystem::path& key, int days);
// An empty databaseUrl sets up SQLite in the folder, else that PostgreSQL database.
int runInit(const std::filesystem::path& dir, bool plainHttp, int port, const std::string& databaseUrl);

} // namespace corvalis::server
