#pragma once
// Test harness: starts the real corvalis-server binary on loopback (port 0, the address read
// from its first output line), talks to it over HTTP with libcurl, and runs its CLI. The
// PostgreSQL flavour shares one cluster per test binary (PgCluster) and gives each server a
// database of its own.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvalis::test {

using json = nlohmann::json;

struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    std::filesystem::path path;
};

struct CommandResult {
    int exitCode = -1;
    std::string output;
};
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& cwd = "");

// A PostgreSQL 15 cluster in a temporary folder, run as an unprivileged user when root.
class PgCluster {
public:
    static PgCluster& instance();
    void start();
    void stop();   // pg_ctl stop -m fast
    void resume(); // start again after stop()
    void destroy();
    std::string createDatabase(); // returns a connection URL
    std::string url(const std::string& db) const;
    bool running() const { return running_; }

private:
    std::string runAs(const std::vector<std::string>& argv);
    std::filesystem::path dir_;
    std::string bindir_, user_;
    int port_ = 0;
    bool running_ = false;
    int counter_ = 0;
};

bool usePostgres(); // fixed per test binary

struct HttpResult {
    long status = 0;
    std::string body;
    json j;             // parsed body, null when not JSON
    std::map<std::string, std::string> headers; // lower-case names
    int code() const;   // error code or 0
    std::string name() const;
};

// Selects the Server made the way the documentation starts one (see below).
struct FromInitFolder {};
class Server;
// Selects a second Server process on the first one's database and settings (PostgreSQL).
struct SameStoreAs {
    const Server& first;
};

class Server {
public:
    // overrides: "section.key" -> TOML value replacing the test defaults.
    explicit Server(std::map<std::string, std::string> overrides = {});
    // A folder set up by `corvalis-server init --plain-http` (SQLite, its own title, whose
    // id init printed) instead of the test configuration.
    explicit Server(FromInitFolder);
    explicit Server(SameStoreAs);
    void writeConfig(std::map<std::string, std::string> overrides);
    ~Server();

    struct StartOptions {
        bool stdoutToPipe = false; // the server's standard output is a small pipe read only up to the start line
        int fileLimit = 0;         // RLIMIT_NOFILE of the server process; 0: inherited
        std::string loader;        // runs the server through this program (e.g. the dynamic loader)
    };
    void start() { start(StartOptions{}); }
    void start(const StartOptions& options);
    int stop();       // SIGTERM; returns the exit status
    void kill9();
    bool running() const { return pid_ > 0; }

    CommandResult cli(const std::vector<std::string>& args);
    HttpResult call(const std::string& path, const json& body, const std::string& ticket = "");
    HttpResult raw(const std::string& method, const std::string& path, const std::string& body,
                   const std::vector<std::string>& headers = {});
    std::string queryOne(const std::string& sql); // first column of the first row, "" if none
    void advanceClock(int64_t ms);
    json counters(); // GET /_test/counters
    std::string stderrText();

    // register + return {player_id, ticket}
    std::pair<std::string, std::string> registerPlayer(const std::string& email, const std::string& password,
                                                       const std::string& username,
                                                       const std::string& display = "");
    std::string login(const std::string& email, const std::string& password);

    std::string baseUrl;
    int port = 0;
    std::string title = "C0FFEE";
    std::filesystem::path dir() const { return tmp_.path; }
    std::filesystem::path configPath;
    std::string dbUrl; // PostgreSQL only
    std::string initOutput; // what `init` printed (FromInitFolder): the appid, token and IV

private:
    TempDir tmp_;
    std::map<std::string, std::string> overrides_;
    void drainStdoutPipe();
    pid_t pid_ = -1;
    int stdoutPipe_ = -1;
    std::string logFile_;
};

std::string serverBinary();

// A raw TCP connection to 127.0.0.1:port for the limit and time-out tests.
class RawSocket {
public:
    explicit RawSocket(int port);
    ~RawSocket();
    bool send(const std::string& data);
    // Reads until the peer closes or timeoutMs passes; returns what arrived.
    std::string readAll(int timeoutMs);
    // True when the peer closed the connection within timeoutMs.
    bool closedWithin(int timeoutMs);

private:
    int fd_ = -1;
};

} // namespace corvalis::test
