/*
 * Builds the server's settings in layers and checks them for consistency. Config::load starts from
 * the defaults in Config, parses the TOML file if a path is given, and passes each field to a
 * Reader, which prefers the environment over the file. The statistics tables have keys that are
 * not known beforehand, so load walks through them itself. Config::validate is a separate step
 * that load does not call; it looks at the final values, wherever they came from. Failures in both
 * end in ConfigError with a text naming the setting or the file.
 */
#include "Config.h"

#include <toml++/toml.h>

#include "Address.h"

#include <boost/asio/ip/address.hpp>

#include <cstdlib>
#include <functional>

namespace corvalis::server {

namespace {

std::string envName(const std::string& section, const std::string& key) {
    std::string n = "CORVALIS_" + section + "_" + key;
    // toupper is undefined for negative values other than EOF, hence the detour through unsigned
    // char.
    for (auto& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return n;
}

// Each getter tries the environment variable, then the table, and leaves out untouched when
// neither has the key, which is how the defaults survive. A file value of the wrong type throws
// instead of falling back to the default. The table is borrowed and must outlive the Reader; a
// null pointer means there is no file.
class Reader {
public:
    explicit Reader(const toml::table* t) : table_(t) {}

    void str(const char* section, const char* key, std::string& out) {
        // A variable that is set but empty still counts: an empty CORVALIS_SERVER_ACCESS_LOG
        // replaces the default "-" and turns the log off.
        if (const char* e = std::getenv(envName(section, key).c_str())) { out = e; return; }
        if (auto n = node(section, key)) {
            if (auto v = n->value<std::string>()) out = *v;
            else throw ConfigError(std::string(section) + "." + key + " must be a string");
        }
    }
    void integer(const char* section, const char* key, int& out) {
        if (const char* e = std::getenv(envName(section, key).c_str())) {
            // stoi throws different exceptions for text without a number and for a number too
            // large for int; both become the same ConfigError.
            try { out = std::stoi(e); } catch (...) {
                throw ConfigError(envName(section, key) + " must be an integer");
            }
            return;
        }
        if (auto n = node(section, key)) {
            if (auto v = n->value<int64_t>()) out = static_cast<int>(*v);
            else throw ConfigError(std::string(section) + "." + key + " must be an integer");
        }
    }
    void boolean(const char* section, const char* key, bool& out) {
        if (const char* e = std::getenv(envName(section, key).c_str())) {
            std::string s = e;
            // The comparison is case-sensitive, so "True" is refused and not taken as either
            // value.
            if (s == "1" || s == "true" || s == "yes") out = true;
            else if (s == "0" || s == "false" || s == "no") out = false;
            else throw ConfigError(envName(section, key) + " must be true or false");
            return;
        }
        if (auto n = node(section, key)) {
            if (auto v = n->value<bool>()) out = *v;
            else throw ConfigError(std::string(section) + "." + key + " must be true or false");
        }
    }

    // A TOML array of strings, or a comma-separated list in the environment.
    void strings(const char* section, const char* key, std::vector<std::string>& out) {
        if (const char* e = std::getenv(envName(section, key).c_str())) {
            // The environment list replaces the former one and is not added to it. An empty
            // variable therefore gives an empty list.
            out.clear();
            std::string all = e;
            // For "a, ,b" the items start at 0, 2 and 4. The middle one is a blank and is dropped,
            // the last one ends at the string's size because no comma follows, and p then becomes
            // 6, which ends the loop.
            for (std::size_t p = 0; p <= all.size();) {
                std::size_t comma = std::min(all.find(',', p), all.size());
                std::string item = all.substr(p, comma - p);
                // For an item of blanks alone, find_first_not_of returns npos and the whole item
                // goes. The next line then gets npos + 1, which wraps to 0, and erasing from 0 on
                // an empty string does nothing.
                item.erase(0, item.find_first_not_of(' '));
                item.erase(item.find_last_not_of(' ') + 1);
                if (!item.empty()) out.push_back(item);
                p = comma + 1;
            }
            return;
        }
        if (auto n = node(section, key)) {
            auto a = n->as_array();
            if (!a) throw ConfigError(std::string(section) + "." + key + " must be an array of strings");
            // Cleared once the value is known to be an array, so the file's list replaces the
            // default list.
            out.clear();
            for (auto& item : *a) {
                auto v = item.value<std::string>();
                if (!v) throw ConfigError(std::string(section) + "." + key + " must be an array of strings");
                out.push_back(*v);
            }
        }
    }

private:
    // Returns null when there is no file, no such section or no such key, so callers handle the
    // three cases alike.
    const toml::node* node(const char* section, const char* key) {
        if (!table_) return nullptr;
        auto s = (*table_)[section];
        if (!s) return nullptr;
        return s[key].node();
    }
    const toml::table* table_;
};

} // namespace

// With baseDir /srv/game, "cert.pem" becomes /srv/game/cert.pem, while "/etc/cert.pem" stays as it
// is.
std::filesystem::path Config::resolve(const std::string& p) const {
    std::filesystem::path path(p);
    return path.is_absolute() ? path : baseDir / path;
}

// The same Reader calls serve both cases, with and without a file. A new setting needs a field
// with its default in Config and a line here, plus a test in validate if its range matters.
Config Config::load(const std::filesystem::path& path) {
    Config c;
    toml::table table;
    bool have = false;
    // An empty path skips the file altogether, whereas a path that was given but cannot be read or
    // parsed is an error.
    if (!path.empty()) {
        try {
            table = toml::parse_file(path.string());
        } catch (const toml::parse_error& e) {
            throw ConfigError("cannot read " + path.string() + ": " + std::string(e.description()));
        }
        have = true;
        // The path is made absolute first, because parent_path of a bare "corvalis.toml" would be
        // empty. It also keeps baseDir valid if the working directory changes later.
        c.baseDir = std::filesystem::absolute(path).parent_path();
    } else {
        c.baseDir = std::filesystem::current_path();
    }
    Reader r(have ? &table : nullptr);
    r.str("server", "listen", c.listen);
    r.integer("server", "port", c.port);
    r.integer("server", "io_threads", c.ioThreads);
    r.integer("server", "workers", c.workers);
    r.integer("server", "max_queue", c.maxQueue);
    r.integer("server", "max_connections", c.maxConnections);
    r.integer("server", "max_connections_per_address", c.maxConnectionsPerAddress);
    r.integer("server", "reserved_files", c.reservedFiles);
    r.integer("server", "header_limit", c.headerLimit);
    r.integer("server", "body_limit", c.bodyLimit);
    r.integer("server", "read_timeout_ms", c.readTimeoutMs);
    r.integer("server", "idle_timeout_ms", c.idleTimeoutMs);
    r.integer("server", "write_timeout_ms", c.writeTimeoutMs);
    r.integer("server", "shutdown_grace_ms", c.shutdownGraceMs);
    r.str("server", "access_log", c.accessLog);
    r.integer("server", "access_log_queue", c.accessLogQueue);
    r.boolean("server", "trust_forwarded_for", c.trustForwardedFor);
    r.strings("server", "trusted_proxies", c.trustedProxies);
    r.boolean("tls", "enabled", c.tls);
    r.str("tls", "certificate", c.certificate);
    r.str("tls", "private_key", c.privateKey);
    r.str("database", "backend", c.backend);
    r.str("database", "path", c.sqlitePath);
    r.str("database", "synchronous", c.sqliteSynchronous);
    r.str("database", "url", c.postgresUrl);
    r.integer("database", "pool_size", c.poolSize);
    r.str("accounts", "default_title", c.defaultTitle);
    r.integer("accounts", "session_hours", c.sessionHours);
    r.integer("accounts", "argon2_memory_kib", c.argon2MemoryKiB);
    r.integer("accounts", "argon2_passes", c.argon2Passes);
    r.integer("accounts", "hash_concurrency", c.hashConcurrency);
    r.integer("accounts", "hash_queue", c.hashQueue);
    r.integer("accounts", "new_password_hash_queue", c.newPasswordHashQueue);
    r.boolean("accounts", "hide_unknown_accounts", c.hideUnknownAccounts);
    r.integer("brute_force", "window_seconds", c.windowSeconds);
    r.integer("brute_force", "max_account_failures", c.maxAccountFailures);
    r.integer("brute_force", "max_address_failures", c.maxAddressFailures);
    r.integer("brute_force", "lock_seconds", c.lockSeconds);
    r.integer("brute_force", "account_window_seconds", c.accountWindowSeconds);
    r.integer("brute_force", "max_account_failures_all_sources", c.maxAccountFailuresAllSources);
    r.integer("brute_force", "account_delay_seconds", c.accountDelaySeconds);
    r.integer("limits", "register_per_client_per_hour", c.registerPerClientPerHour);
    r.integer("limits", "reset_per_client_per_hour", c.resetPerClientPerHour);
    r.integer("recovery", "per_address_per_hour", c.recoveryPerAddressPerHour);
    r.integer("recovery", "per_client_per_hour", c.recoveryPerClientPerHour);
    r.integer("recovery", "token_minutes", c.recoveryTokenMinutes);
    r.str("recovery", "smtp_url", c.smtpUrl);
    r.str("recovery", "smtp_user", c.smtpUser);
    r.str("recovery", "smtp_password", c.smtpPassword);
    r.str("recovery", "smtp_tls", c.smtpTls);
    r.str("recovery", "from", c.mailFrom);
    r.str("recovery", "outbox", c.outbox);
    r.str("recovery", "reset_link", c.resetLink);
    r.str("own_login", "iv", c.ownLoginIvHex);
    r.boolean("testing", "clock_control", c.clockControl);
    // These entries come from the file alone and have no environment override. The outer key is
    // the title and the inner one the statistic, so max under [statistics.1A] for "wins" is stored
    // as {"1A", "wins", "max"}.
    if (have)
        if (auto stats = table["statistics"].as_table())
            for (auto& [title, node] : *stats) {
                auto t = node.as_table();
                if (!t) throw ConfigError("[statistics." + std::string(title.str()) + "] must be a table");
                for (auto& [stat, agg] : *t) {
                    auto v = agg.value<std::string>();
                    if (!v || (*v != "max" && *v != "last" && *v != "sum"))
                        throw ConfigError("statistics." + std::string(title.str()) + "." + std::string(stat.str()) +
                                          " must be \"max\", \"last\" or \"sum\"");
                    c.statAggregations.push_back({std::string(title.str()), std::string(stat.str()), *v});
                }
            }
    return c;
}

bool isLoopbackAddress(const std::string& address) {
    boost::system::error_code ec;
    auto a = boost::asio::ip::make_address(address, ec);
    return !ec && a.is_loopback();
}

// Stops at the first rule that is broken, so a configuration with several mistakes reports one at
// a time. Nothing is changed here.
void Config::validate() const {
    boost::system::error_code ec;
    boost::asio::ip::make_address(listen, ec);
    if (ec) throw ConfigError("server.listen must be an IP address: " + listen);
    // Port 0 passes, leaving the choice of a port to the start of the server.
    if (port < 0 || port > 65535) throw ConfigError("server.port out of range");
    if (!tls && !isLoopbackAddress(listen))
        throw ConfigError("plain HTTP is only allowed on a loopback address; enable [tls]");
    if (backend != "sqlite" && backend != "postgresql")
        throw ConfigError("database.backend must be sqlite or postgresql");
    if (backend == "postgresql" && postgresUrl.empty())
        throw ConfigError("database.url is required for postgresql");
    // Both values must reach their minimum; more memory does not make up for a single pass.
    if (argon2MemoryKiB < 19456 || argon2Passes < 2)
        throw ConfigError("Argon2id below the OWASP minimum (19456 KiB, 2 passes)");
    if (headerLimit < 1024 || bodyLimit < 1024) throw ConfigError("limits too small");
    if (ownLoginIvHex.size() != 32) throw ConfigError("own_login.iv must be 32 hex digits");
    // Applies with TLS switched on too, unlike the loopback rule for plain HTTP.
    if (clockControl && !isLoopbackAddress(listen))
        throw ConfigError("testing.clock_control is only allowed on a loopback address");
    if (sessionHours <= 0) throw ConfigError("accounts.session_hours must be positive");
    if (smtpTls != "required" && smtpTls != "none")
        throw ConfigError("recovery.smtp_tls must be \"required\" or \"none\"");
    for (const auto& p : trustedProxies)
        if (!parseNetwork(p)) throw ConfigError("server.trusted_proxies: not an address or CIDR block: " + p);
    // The connection limits and the access log queue need at least 1. The hash queues and
    // reserved_files may be 0; a hash queue of 0 means no log-in or new password waits for a slot.
    if (maxConnections < 1 || maxConnectionsPerAddress < 1 || accessLogQueue < 1 || hashQueue < 0 ||
        newPasswordHashQueue < 0 || reservedFiles < 0)
        throw ConfigError("server and hash limits must be positive");
}

} // namespace corvalis::server
