/*
 * Runs the server binary as a child process and reaches it over HTTP, raw sockets and its
 * database. A Server keeps its config, logs and data in its own temporary folder; start launches
 * the process and reads the chosen port from its output, so requests need a start first. When
 * PostgreSQL is in use, one shared PgCluster gives a newly built Server a database of its own, and
 * nothing here starts that cluster on demand: it must be running by then. Setup steps that fail
 * throw, while plain requests hand their result back for the test to judge.
 */
#include "Harness.h"

#include <curl/curl.h>
#include <pqxx/pqxx>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace corvalis::test {

namespace fs = std::filesystem;

std::string serverBinary() { return std::string(CORVALIS_SERVER_BINARY); }

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so it needs a writable string, and path is taken only
    // afterwards.
    std::string tmpl = (fs::temp_directory_path() / "corvalis-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}
TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
}

// Runs argv, which must not be empty, and gathers stdout and stderr in one string. The exit code
// is 126 if the folder cannot be entered, 127 if the program cannot be run, and 128 plus the
// signal number if a signal ended it, such as 137 for SIGKILL (9).
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& cwd) {
    int pipefd[2];
    if (pipe(pipefd) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        dup2(pipefd[1], 2);
        close(pipefd[0]);
        close(pipefd[1]);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // While the parent holds a write end, the read loop never sees the end of the output.
    close(pipefd[1]);
    // Output is read to its end before waitpid; a child with more output than the pipe holds would
    // otherwise block while the parent waits for it.
    CommandResult r;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<std::size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// ---------------------------------------------------------------- PostgreSQL cluster

PgCluster& PgCluster::instance() {
    static PgCluster c;
    return c;
}

// Switches user only when start has set user_, which it does for root because PostgreSQL refuses
// to run as root. Commands run inside dir_, a folder that user owns and can enter.
std::string PgCluster::runAs(const std::vector<std::string>& argv) {
    std::vector<std::string> full;
    if (!user_.empty()) full = {"runuser", "-u", user_, "--"};
    full.insert(full.end(), argv.begin(), argv.end());
    auto r = runCommand(full, dir_.string());
    if (r.exitCode != 0) throw std::runtime_error("command failed: " + argv[0] + "\n" + r.output);
    return r.output;
}

// Binding to port 0 makes the kernel pick a free port, and getsockname reads it back.
static int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// Does nothing while the cluster runs. After stop, resume brings the same data back, whereas start
// would build a new, empty cluster in another folder.
void PgCluster::start() {
    if (running_) return;
    auto bd = runCommand({"pg_config", "--bindir"});
    // pg_config ends its answer with a newline, which is cut off. The fixed path serves when the
    // tool fails or its folder holds no initdb.
    bindir_ = bd.exitCode == 0 ? bd.output.substr(0, bd.output.find('\n')) : "/usr/lib/postgresql/15/bin";
    if (!fs::exists(fs::path(bindir_) / "initdb")) bindir_ = "/usr/lib/postgresql/15/bin";
    std::string tmpl = (fs::temp_directory_path() / "corvalis-pg-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    if (geteuid() == 0) {
        user_ = "corvalis-pg";
        if (!getpwnam(user_.c_str())) {
            auto r = runCommand({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", user_});
            // Looked up again because a parallel test process may have added the user in between,
            // which makes useradd fail although the user now exists.
            if (r.exitCode != 0 && !getpwnam(user_.c_str())) throw std::runtime_error("useradd failed: " + r.output);
        }
        // The folder must change owner before initdb, which runs as that user and creates the data
        // folder inside.
        passwd* pw = getpwnam(user_.c_str());
        if (chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) throw std::runtime_error("chown failed");
    }
    runAs({bindir_ + "/initdb", "-D", (dir_ / "data").string(), "-A", "trust", "-U", "postgres", "--no-sync",
           "-E", "UTF8", "--locale=C"});
    // Chosen once and kept over stop and resume, so URLs already handed out stay valid.
    port_ = freePort();
    resume();
}

void PgCluster::resume() {
    // -w waits up to 60 s until connections are accepted, so callers can connect at once. The Unix
    // socket goes into dir_ because the default folder may not be writable for this user. Turning
    // fsync off gives up durability for speed, which suits data that is thrown away.
    runAs({bindir_ + "/pg_ctl", "-D", (dir_ / "data").string(), "-l", (dir_ / "pg.log").string(), "-w", "-t", "60",
           "-o",
           "-p " + std::to_string(port_) + " -k " + dir_.string() +
               " -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c max_connections=300",
           "start"});
    running_ = true;
}

// Fast mode drops open connections instead of waiting for clients to leave. The data stays on disk
// for resume.
void PgCluster::stop() {
    runAs({bindir_ + "/pg_ctl", "-D", (dir_ / "data").string(), "-w", "-m", "fast", "stop"});
    running_ = false;
}

// Can be called repeatedly, since an empty dir_ marks the work as done. The immediate stop skips
// the final checkpoint because the data is deleted next, and a failed stop does not prevent the
// removal.
void PgCluster::destroy() {
    if (dir_.empty()) return;
    if (running_) {
        try {
            runAs({bindir_ + "/pg_ctl", "-D", (dir_ / "data").string(), "-w", "-m", "immediate", "stop"});
        } catch (...) {}
        running_ = false;
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
    dir_.clear();
}

std::string PgCluster::url(const std::string& db) const {
    return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/" + db;
}

std::string PgCluster::createDatabase() {
    // The process id keeps parallel test processes apart and the counter the databases within one:
    // process 4242 at count 3 gives t4242_3.
    std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++counter_);
    pqxx::connection c(url("postgres"));
    // PostgreSQL refuses CREATE DATABASE inside a transaction block.
    pqxx::nontransaction n(c);
    n.exec("CREATE DATABASE " + name);
    return url(name);
}

// ---------------------------------------------------------------- HTTP results

int HttpResult::code() const {
    // A body that was not JSON leaves j null, so it gives 0 here, as does an error without a code.
    if (j.is_object() && j.contains("error")) return j["error"].value("code", 0);
    return 0;
}
std::string HttpResult::name() const {
    if (j.is_object() && j.contains("error")) return j["error"].value("name", "");
    return "";
}

// ---------------------------------------------------------------- Server

Server::Server(std::map<std::string, std::string> overrides) {
    configPath = tmp_.path / "server.toml";
    // The database comes first because writeConfig puts its URL into the file.
    if (usePostgres()) dbUrl = PgCluster::instance().createDatabase();
    writeConfig(std::move(overrides));
    // The command reads the config just written, so it adds the title to the same store the server
    // will open.
    auto r = cli({"add-title", title, "Test title"});
    if (r.exitCode != 0) throw std::runtime_error("add-title failed: " + r.output);
}

// Takes the title, database URL and overrides of the other server, but has its own folder and
// config file and adds no title.
Server::Server(SameStoreAs same) : title(same.first.title), dbUrl(same.first.dbUrl) {
    configPath = tmp_.path / "server.toml";
    writeConfig(same.first.overrides_);
}

Server::Server(FromInitFolder) {
    // The config comes from the server's own init command, so neither the defaults nor the test
    // clock setting of writeConfig apply here.
    auto r = runCommand({serverBinary(), "init", "--plain-http", "--port", "0", "--dir", tmp_.path.string()});
    if (r.exitCode != 0)
        throw std::runtime_error("init failed: " + r.output);
    std::smatch m;
    if (!std::regex_search(r.output, m, std::regex("title id +([0-9A-F]+)")))
        throw std::runtime_error("init printed no title id: " + r.output);
    title = m[1];
    initOutput = r.output;
    configPath = tmp_.path / "corvalis.toml";
}

// Override keys have the form section.key, and values are written as they stand, so a TOML string
// must bring its own quotes. The overrides are kept for a later Server on the same store.
void Server::writeConfig(std::map<std::string, std::string> overrides) {
    overrides_ = overrides;
    // Port 0 lets the system choose, so servers can run side by side; start learns the real
    // number.
    std::map<std::string, std::map<std::string, std::string>> cfg = {
        {"server", {{"listen", "\"127.0.0.1\""}, {"port", "0"}, {"io_threads", "2"}, {"workers", "8"},
                    {"read_timeout_ms", "2000"}, {"idle_timeout_ms", "3000"}, {"shutdown_grace_ms", "10000"},
                    {"access_log", "\"access.log\""}}},
        {"tls", {{"enabled", "false"}}},
        {"database", {{"backend", usePostgres() ? "\"postgresql\"" : "\"sqlite\""}, {"path", "\"db.sqlite\""},
                      {"url", "\"" + dbUrl + "\""}, {"pool_size", "4"}}},
        {"accounts", {{"default_title", "\"" + title + "\""}, {"hash_concurrency", "4"}}},
        {"brute_force", {{"window_seconds", "600"}, {"max_account_failures", "5"}, {"max_address_failures", "12"},
                         {"lock_seconds", "300"}}},
        {"recovery", {{"per_address_per_hour", "3"}, {"per_client_per_hour", "50"}, {"outbox", "\"outbox\""}}},
        // Every test client is 127.0.0.1.
        {"limits", {{"register_per_client_per_hour", "100"}}},
        {"testing", {{"clock_control", "true"}}},
    };
    for (auto& [k, v] : overrides) {
        // For example, limits.register_per_client_per_hour with value 3 replaces the 100 under
        // [limits]. An unknown section or key is added.
        auto dot = k.find('.');
        cfg[k.substr(0, dot)][k.substr(dot + 1)] = v;
    }
    std::ofstream f(configPath);
    for (auto& [section, keys] : cfg) {
        f << "[" << section << "]\n";
        for (auto& [k, v] : keys) f << k << " = " << v << "\n";
        f << "\n";
    }
}

Server::~Server() {
    // Runs before the members are destroyed, so the process is gone when tmp_ removes its folder.
    if (pid_ > 0) kill9();
}

CommandResult Server::cli(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {serverBinary(), "--config", configPath.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv);
}

// Returns once the server has printed its address. It throws if the process exits first or 30 s
// pass; in the latter case pid_ stays set, so the destructor still ends the process.
void Server::start(const StartOptions& options) {
    logFile_ = (tmp_.path / "stdout.log").string();
    std::error_code ec;
    // On a restart the old log still holds an address line, and the loop below could take its port
    // before the child truncates the file.
    fs::remove(logFile_, ec);
    int pipefd[2] = {-1, -1};
    if (options.stdoutToPipe) {
        // Close-on-exec drops both pipe ends in the server, while the copy that dup2 puts on
        // stdout stays open.
        if (pipe2(pipefd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        // A small pipe fills after little output, so a test can soon have a server whose stdout
        // blocks.
        fcntl(pipefd[1], F_SETPIPE_SZ, 4096);
    }
    pid_ = fork();
    if (pid_ == 0) {
        int out = options.stdoutToPipe ? pipefd[1] : open(logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Appended, unlike stdout, so messages from earlier runs of this Server survive a restart.
        int err = open((tmp_.path / "stderr.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (options.fileLimit > 0) {
            // Lowering the hard limit too keeps an unprivileged server from raising it again.
            // Limits survive exec.
            rlimit lim{static_cast<rlim_t>(options.fileLimit), static_cast<rlim_t>(options.fileLimit)};
            setrlimit(RLIMIT_NOFILE, &lim);
        }
        std::string bin = serverBinary(), cfg = configPath.string();
        if (!options.loader.empty())
            execl(options.loader.c_str(), options.loader.c_str(), bin.c_str(), "--config", cfg.c_str(),
                  static_cast<char*>(nullptr));
        else
            execl(bin.c_str(), bin.c_str(), "--config", cfg.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit skips the exit handlers and buffers copied from the
        // test process.
        _exit(127);
    }
    std::string piped;
    if (options.stdoutToPipe) {
        close(pipefd[1]);
        stdoutPipe_ = pipefd[0];
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::regex re("listening on (https?)://127\\.0\\.0\\.1:([0-9]+)");
    while (std::chrono::steady_clock::now() < deadline) {
        std::string s;
        if (stdoutPipe_ >= 0) {
            // Only up to the start line: from here on nobody reads the pipe.
            pollfd p{stdoutPipe_, POLLIN, 0};
            char c;
            // Read byte by byte so that nothing after the newline is taken. A line that arrives in
            // parts is completed in later rounds, since piped outlives them.
            while (poll(&p, 1, 20) > 0 && read(stdoutPipe_, &c, 1) == 1) {
                piped.push_back(c);
                if (c == '\n') break;
            }
            s = piped;
        } else {
            std::ifstream f(logFile_);
            std::stringstream ss;
            ss << f.rdbuf();
            s = ss.str();
        }
        std::smatch m;
        if (std::regex_search(s, m, re)) {
            port = std::stoi(m[2]);
            baseUrl = std::string(m[1]) + "://127.0.0.1:" + std::to_string(port);
            return;
        }
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped, so its number may be reused and must not be signalled
            // later.
            pid_ = -1;
            throw std::runtime_error("server exited at start: " + stderrText());
        }
        // The pipe branch needs no sleep, as its poll already waits up to 20 ms.
        if (stdoutPipe_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("server did not start");
}

void Server::drainStdoutPipe() {
    if (stdoutPipe_ < 0) return;
    // Without this flag the last read would block on an empty pipe for as long as the server
    // lives.
    fcntl(stdoutPipe_, F_SETFL, O_NONBLOCK);
    char buf[4096];
    while (read(stdoutPipe_, buf, sizeof buf) > 0) {}
}

std::string Server::stderrText() {
    std::ifstream e(tmp_.path / "stderr.log");
    std::stringstream es;
    es << e.rdbuf();
    return es.str();
}

json Server::counters() { return raw("GET", "/_test/counters", "").j; }

// Asks for an orderly end and waits for it without a time limit. Gives the exit code, 128 plus the
// signal number if a signal ended the process, or -1 if none was running.
int Server::stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    if (stdoutPipe_ >= 0) {
        // The stop's own lines must not wait on a full pipe.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            drainStdoutPipe();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        close(stdoutPipe_);
        stdoutPipe_ = -1;
    } else {
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Server::kill9() {
    // More than a shortcut: kill with -1 would signal every process this user may reach.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // Reaps the child, so no zombie is left and its files and sockets are closed on return.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (stdoutPipe_ >= 0) close(stdoutPipe_);
    stdoutPipe_ = -1;
}

namespace {
// libcurl treats a return value other than the byte count it passed as an error and aborts the
// transfer.
std::size_t collect(char* p, std::size_t size, std::size_t n, void* ud) {
    static_cast<std::string*>(ud)->append(p, size * n);
    return size * n;
}
// Called once for each header line. Names are lowercased so tests need not know the server's
// spelling: "Retry-After: 30" is stored as retry-after with value 30. A repeated header keeps its
// last value, and lines without a colon are skipped.
std::size_t header(char* p, std::size_t size, std::size_t n, void* ud) {
    std::string line(p, size * n);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        (*static_cast<std::map<std::string, std::string>*>(ud))[name] = value;
    }
    return size * n;
}
} // namespace

// A failed transfer does not throw: status is set only on success, and j is null when the body is
// not JSON. A body given with GET is not sent.
HttpResult Server::raw(const std::string& method, const std::string& path, const std::string& body,
                       const std::vector<std::string>& headers) {
    HttpResult r;
    CURL* c = curl_easy_init();
    std::string url = baseUrl + path;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method != "GET") {
        // libcurl keeps only the pointer, so body must live until the transfer ends. The explicit
        // size lets it contain null bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    curl_slist* hs = nullptr;
    for (auto& h : headers) hs = curl_slist_append(hs, h.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, hs);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r.headers);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
    // Keeps libcurl's timeouts from using signals, which matters when tests send requests from
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    curl_slist_free_all(hs);
    curl_easy_cleanup(c);
    // Parsing with exceptions off yields a discarded value on bad input, turned into plain null
    // below.
    r.j = json::parse(r.body, nullptr, false);
    if (r.j.is_discarded()) r.j = nullptr;
    return r;
}

HttpResult Server::call(const std::string& path, const json& body, const std::string& ticket) {
    std::vector<std::string> h = {"Content-Type: application/json"};
    // Without a ticket no Authorization header is sent at all.
    if (!ticket.empty()) h.push_back("Authorization: Bearer " + ticket);
    return raw("POST", path, body.dump(), h);
}

// Depends on testing.clock_control, which writeConfig turns on unless overridden.
void Server::advanceClock(int64_t ms) {
    auto r = call("/_test/clock", {{"advance_ms", ms}});
    if (r.status != 200) throw std::runtime_error("clock control failed: " + r.body);
}

// Returns the player id and the session ticket. Any status but 200 throws, so a test of refused
// registration should use call instead.
std::pair<std::string, std::string> Server::registerPlayer(const std::string& email, const std::string& password,
                                                           const std::string& username, const std::string& display) {
    json b = {{"email", email}, {"password", password}, {"username", username},
              {"require_both_username_and_email", true}};
    if (!display.empty()) b["display_name"] = display;
    auto r = call("/v1/register", b);
    if (r.status != 200) throw std::runtime_error("register failed: " + r.body);
    return {r.j["player_id"], r.j["session_ticket"]};
}

std::string Server::login(const std::string& email, const std::string& password) {
    auto r = call("/v1/login", {{"email", email}, {"password", password}});
    if (r.status != 200) throw std::runtime_error("login failed: " + r.body);
    return r.j["session_ticket"];
}

// Gives the first column of the first row as text. No row and NULL both give an empty string; a
// faulty statement does too on SQLite, but throws on PostgreSQL.
std::string Server::queryOne(const std::string& sql) {
    if (usePostgres()) {
        pqxx::connection c(dbUrl);
        pqxx::nontransaction n(c);
        auto r = n.exec(sql);
        if (r.empty() || r[0][0].is_null()) return "";
        return r[0][0].as<std::string>();
    }
    sqlite3* db = nullptr;
    // Opened read-only beside a server that may be writing; the busy timeout waits up to 5 s for
    // its locks.
    sqlite3_open_v2((tmp_.path / "db.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_text(st, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // The text belonged to the statement, so it had to be copied into out before this.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// ---------------------------------------------------------------- raw sockets

RawSocket::RawSocket(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
}
RawSocket::~RawSocket() {
    if (fd_ >= 0) close(fd_);
}
bool RawSocket::send(const std::string& data) {
    std::size_t off = 0;
    while (off < data.size()) {
        // May take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into a
        // false result instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(fd_, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += static_cast<std::size_t>(n);
    }
    return true;
}
// Collects data until the peer closes, an error occurs or the time is up, and does not say which.
// On a connection kept open it therefore takes the whole timeout.
std::string RawSocket::readAll(int timeoutMs) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Recomputed each round, so the timeout covers the whole call and a slow trickle of data
        // cannot extend it.
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) break;
        char buf[4096];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}
// Throws away whatever still arrives while it waits for the close. A reset counts as closed, like
// an orderly end.
bool RawSocket::closedWithin(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) return false;
        char buf[4096];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return true;
    }
}

} // namespace corvalis::test
