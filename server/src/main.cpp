// corvalis-server: serve (default), init, and the admin subcommands. See docs/server.md.

#include "CommandLine.h"
#include "Config.h"
#include "Crypto.h"
#include "HttpServer.h"
#include "Init.h"
#include "Mailer.h"
#include "Service.h"
#include "Store.h"
#include "Validation.h"

#include <curl/curl.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace corvalis::server;

namespace {

// Wall-clock time, because the store keeps its timestamps as milliseconds since the epoch.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch()).count();
}

// An @ selects the lookup by normalised address; anything else is taken as an account id. Ids are
// stored in upper-case hex, so the id is raised first and an operator may type either case.
// Returns nullopt when the store has no match.
std::optional<AccountRow> findPlayer(Store& s, const std::string& who) {
    if (who.find('@') != std::string::npos) return s.accountByEmail(normaliseEmail(who));
    std::string id = who;
    for (auto& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s.accountById(id);
}

// Runs the server until run() returns after draining, then reports the outcome. The locals are
// destroyed in reverse order, so the server goes before the service, and the service before the
// mailer and the store it was built on; keep the declarations in this order.
int serve(const Config& c) {
    auto store = openStore(c);
    // The schema must be current before the aggregations below are written to it.
    store->migrate();
    // Configured aggregations are written again at each start, so they replace a value set earlier
    // for the same title and statistic. The result of parseAggregation is dereferenced directly,
    // so the names must be ones it accepts.
    for (const auto& a : c.statAggregations)
        store->setAggregation(a.title, a.statistic, *parseAggregation(a.aggregation));
    // A missing default title is reported but does not stop the start.
    if (!c.defaultTitle.empty() && !store->titleExists(c.defaultTitle))
        std::cerr << "corvalis-server: warning: default title " << c.defaultTitle << " does not exist\n";
    auto mailer = makeMailer(c);
    Clock clock;
    Service service(c, *store, *mailer, clock);
    if (!service.hasher().usesHelpers())
        std::cerr << "corvalis-server: warning: the hash helper processes could not start; "
                     "hashing in-process (slower with many cores)\n";
    HttpServer server(c, service);
    // The port printed below is the one listen() returns, so it is called before the message is
    // built.
    uint16_t port = server.listen();
    // An address with a colon is IPv6 and needs brackets before the port: ::1 is printed as [::1].
    std::string host = c.listen.find(':') != std::string::npos ? "[" + c.listen + "]" : c.listen;
    std::cout << "corvalis-server listening on " << (c.tls ? "https" : "http") << "://" << host << ":" << port
              << " (" << c.backend << ")" << std::endl;
    auto drain = server.run();
    std::cout << "corvalis-server: drained " << drain.finished
              << (drain.finished == 1 ? " connection" : " connections");
    if (drain.cutOff > 0)
        std::cout << ", closed " << drain.cutOff << " still busy after " << c.shutdownGraceMs << " ms";
    std::cout << ", stopped" << std::endl;
    if (auto dropped = service.counters().accessLogDropped.load())
        std::cerr << "corvalis-server: " << dropped << " access log lines dropped (the log fell behind)\n";
    return 0;
}

// Times n hashes run one after another on this thread. The hasher is built before the clock
// starts, so its setup is not counted; 20 hashes in 0.5 s are reported as 40 hashes/s.
int hashBench(const Config& c, int64_t n) {
    PasswordHasher h(c.argon2MemoryKiB, c.argon2Passes, PasswordHasher::Limits{});
    auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < n; ++i)
        (void)h.hash("benchmark-password");
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::cout << n << " Argon2id hashes (" << c.argon2MemoryKiB << " KiB, " << c.argon2Passes
              << " passes) in " << s << " s: " << static_cast<double>(n) / s << " hashes/s on one core\n";
    return 0;
}

// The commands on the database; their operands were checked by parseCommandLine.
int runAdminCommand(const Config& c, const CommandLine& cl) {
    const auto& cmd = cl.command;
    const auto& op = cl.operands;
    auto store = openStore(c);
    // Runs for each admin command, so they also work on a new or older database; the migrate
    // command merely prints the version.
    int version = store->migrate();
    if (cmd == "migrate") {
        std::cout << "schema version " << version << "\n";
        return 0;
    }
    if (cmd == "add-title") {
        try {
            // Without a second operand the id doubles as the title's name.
            store->createTitle(op[0], op.size() > 1 ? op[1] : op[0], nowMs());
        } catch (const Conflict&) {
            std::cerr << "corvalis-server: title " << op[0] << " exists already\n";
            return 1;
        }
        std::cout << "title " << op[0] << " added\n";
        return 0;
    }
    if (cmd == "ban" || cmd == "unban") {
        auto a = findPlayer(*store, op[0]);
        if (!a) {
            std::cerr << "corvalis-server: no such player: " << op[0] << "\n";
            return 1;
        }
        // The ban is stored before the sessions are deleted, so a failure in between leaves the
        // player banned. Unbanning leaves sessions alone.
        store->setBanned(a->id, cmd == "ban");
        if (cmd == "ban")
            store->deleteSessions(a->id);
        std::cout << "player " << a->id << (cmd == "ban" ? " banned\n" : " unbanned\n");
        return 0;
    }
    if (cmd == "add-app") {
        // A token not given as an operand is made from 24 random bytes, which base64url turns into
        // 32 characters. The name is the third operand, so giving one requires giving a token too.
        std::string token = op.size() > 1 ? op[1] : base64UrlEncode(randomBytes(24));
        store->createApplication(op[0], token, op.size() > 2 ? op[2] : op[0], nowMs());
        std::cout << "application " << op[0] << " added; token " << token << "\n";
        return 0;
    }
    if (cmd == "allow") {
        // The application is checked before the player, so an unknown application is the error
        // reported when both are wrong.
        if (!store->applicationToken(op[0])) {
            std::cerr << "corvalis-server: no such application: " << op[0] << "\n";
            return 1;
        }
        auto a = findPlayer(*store, op[1]);
        if (!a) {
            std::cerr << "corvalis-server: no such player: " << op[1] << "\n";
            return 1;
        }
        store->allowPlayer(op[0], a->id);
        std::cout << "player " << a->id << " allowed for " << op[0] << "\n";
        return 0;
    }
    if (cmd == "set-aggregation") {
        if (!store->titleExists(op[0])) {
            std::cerr << "corvalis-server: no such title: " << op[0] << " (add-title adds one)\n";
            return 1;
        }
        auto agg = *parseAggregation(op[2]);
        store->setAggregation(op[0], op[1], agg);
        std::cout << "statistic " << op[1] << " of " << op[0] << " aggregates by " << aggregationName(agg)
                  << "\n";
        return 0;
    }
    if (cmd == "seed-leaderboard") {
        PasswordHasher h(c.argon2MemoryKiB, c.argon2Passes, PasswordHasher::Limits{});
        // The password is hashed once and that hash is passed for the whole batch, so the slow
        // hash does not grow with the count.
        store->seedLeaderboard(op[0], op[1], cl.count, h.hash("bench-password"), nowMs());
        std::cout << "seeded " << cl.count << " entries\n";
        return 0;
    }
    // Reached when a command matches none of the branches above; main reports it and returns 1.
    throw std::logic_error("no handler for the command " + cmd);
}

// --config, else $CORVALIS_CONFIG, else ./corvalis.toml; empty when there is none.
std::string findConfigFile(const std::string& given) {
    // A path given explicitly is returned without checking that it exists, so a mistyped one does
    // not fall back to another file.
    if (!given.empty())
        return given;
    // A variable that is set but empty counts as unset.
    if (const char* e = std::getenv("CORVALIS_CONFIG"); e && *e)
        return e;
    if (std::filesystem::exists("corvalis.toml"))
        return "corvalis.toml";
    return "";
}

} // namespace

int main(int argc, char** argv) {
    // Writing to a connection the peer has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    // Everything the server writes is private: the database (password hashes, app tokens),
    // the outbox (live reset links), the configuration and keys that init writes.
    ::umask(077);
    // Handled before the command line is parsed, since this argument starts a helper process
    // rather than a user command. The signal setting and umask above apply to it as well.
    if (argc == 2 && std::strcmp(argv[1], "__hash-helper") == 0) return runHashHelper(3);
    CommandLine cl;
    try {
        cl = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        // The newline is added just when the message lacks one. Usage and configuration errors
        // return 2, other failures 1.
        std::string message = e.what();
        std::cerr << "corvalis-server: " << message << (message.back() == '\n' ? "" : "\n");
        return 2;
    }
    // Help is answered before a configuration is looked for, so it works without one.
    if (cl.help) {
        std::cout << usage(cl.command);
        return 0;
    }
    std::string configPath = findConfigFile(cl.configPath);
    if (configPath.empty() && cl.needsConfigFile()) {
        std::cerr << "corvalis-server: " << cl.command
                  << " needs a configuration and found none (no --config FILE, "
                  << "no $CORVALIS_CONFIG, no corvalis.toml in " << std::filesystem::current_path().string()
                  << "); `corvalis-server init` writes one\n";
        return 2;
    }
    try {
        cryptoInit();
        // Global libcurl setup belongs here, before the server starts any threads that might use
        // the library.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // init runs before Config::load, so it needs no existing configuration.
        if (cl.command == "init")
            return runInit(cl.initDir, cl.plainHttp, cl.port, cl.databaseUrl, cl.clientConfig);
        // The path may be empty here for a command that does not need a file.
        Config c = Config::load(configPath);
        c.validate();
        if (cl.command == "serve")
            return serve(c);
        if (cl.command == "hash-bench")
            return hashBench(c, cl.count);
        return runAdminCommand(c, cl);
    } catch (const ConfigError& e) {
        std::cerr << "corvalis-server: configuration: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "corvalis-server: " << e.what() << "\n";
        return 1;
    }
}
