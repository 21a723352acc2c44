#pragma once
// Server configuration: a TOML file with CORVALIS_<SECTION>_<KEY> environment overrides.
// Relative paths are resolved against the folder of the configuration file.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvalis::server {

struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Config {
    // [server]
    std::string listen = "127.0.0.1";
    int port = 8443;
    int ioThreads = 0;      // 0: from the core count
    int workers = 0;        // request workers (database and hashing); 0: from the core count
    int maxQueue = 4096;    // requests waiting for a worker before 1123 is answered
    int maxConnections = 10000;          // also capped by the process's file limit
    int maxConnectionsPerAddress = 64;   // per client address (IPv6: per /64)
    int reservedFiles = 64;              // descriptors kept free for the database, log and helpers
    int headerLimit = 8 * 1024;
    int bodyLimit = 64 * 1024;
    int readTimeoutMs = 10000;   // whole request, from its first byte
    int idleTimeoutMs = 60000;   // keep-alive connection waiting for its next request
    int writeTimeoutMs = 10000;
    int shutdownGraceMs = 30000;
    std::string accessLog = "-"; // "-" standard output, "" off, else a file path
    int accessLogQueue = 10000;  // lines waiting for the writer; beyond, dropped and counted
    bool trustForwardedFor = false;
    std::vector<std::string> trustedProxies; // addresses or CIDR blocks skipped in X-Forwarded-For

    // [tls]
    bool tls = true;
    std::string certificate = "cert.pem";
    std::string privateKey = "key.pem";

    // [database]
    std::string backend = "sqlite"; // sqlite | postgresql
    std::string sqlitePath = "corvalis.db";
    std::string sqliteSynchronous = "full";
    std::string postgresUrl;
    int poolSize = 8;

    // [accounts]
    std::string defaultTitle;      // used when a call names no title
    int sessionHours = 24;
    int argon2MemoryKiB = 19456;   // OWASP minimum: 19 MiB
    int argon2Passes = 2;
    int hashConcurrency = 0;       // 0: the core count
    int hashQueue = 256;           // log-ins waiting for a hash slot; beyond, 1123
    int newPasswordHashQueue = 8;  // registrations and resets waiting; beyond, 1123
    bool hideUnknownAccounts = false; // answer 1142 instead of 1001 on log-in

    // [brute_force]
    int windowSeconds = 900;
    int maxAccountFailures = 5;    // for one account from one source (IPv6: its /64)
    int maxAddressFailures = 20;   // from one source, whatever the accounts
    int lockSeconds = 900;
    int accountWindowSeconds = 3600;
    int maxAccountFailuresAllSources = 50; // then the account waits, 1 s doubling per failure
    int accountDelaySeconds = 1;

    // [limits]: calls per client address (IPv6: its /64) and hour
    int registerPerClientPerHour = 20;
    int resetPerClientPerHour = 20;

    // [recovery]
    int recoveryPerAddressPerHour = 3;
    int recoveryPerClientPerHour = 10;
    int recoveryTokenMinutes = 60;
    std::string smtpUrl;           // e.g. smtps://mail.example.com:465; empty: outbox folder
    std::string smtpUser;
    std::string smtpPassword;
    std::string smtpTls = "required"; // "required" (smtps:// or STARTTLS) | "none"
    std::string mailFrom = "no-reply@corvalis.invalid";
    std::string outbox = "outbox";
    std::string resetLink = "https://corvalis.invalid/reset?token=";

    // [own_login]
    std::string ownLoginIvHex = "436f7276616c69734c6f67696e495621"; // "CorvalisLoginIV!"

    // [statistics.<title id>]: statistic name = "max" | "last" | "sum", written to the
    // database on every start (the admin command set-aggregation does the same at run time).
    struct StatAggregation {
        std::string title, statistic, aggregation;
    };
    std::vector<StatAggregation> statAggregations;

    // [testing]
    bool clockControl = false;     // POST /_test/clock; never in production

    std::filesystem::path baseDir = ".";

    std::filesystem::path resolve(const std::string& p) const;
    // Loads PATH (may be empty: defaults and environment only) and applies the environment.
    static Config load(const std::filesystem::path& path);
    void validate() const; // throws ConfigError
};

bool isLoopbackAddress(const std::string& address);

} // namespace corvalis::server
