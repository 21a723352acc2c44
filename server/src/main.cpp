// corvalis-server: serve (default), init, and the admin subcommands. See docs/server.md.

#include "Config.h"
#include "Crypto.h"
#include "HttpServer.h"
#include "Init.h"
#include "Mailer.h"
#include "Service.h"
#include "Store.h"
#include "Validation.h"

#include <curl/curl.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <map>
#include <vector>

using namespace corvalis::server;

namespace {

const char* kUsage =
    "usage: corvalis-server [--config FILE] [COMMAND ...]\n"
    "commands:\n"
    "  serve                              serve (the default)\n"
    "  init [--dir D] [--plain-http] [--port N]\n"
    "                                     configuration, database, title, application and a\n"
    "                                     self-signed certificate in D (default: .)\n"
    "  migrate                            apply database migrations\n"
    "  add-title ID [NAME]                add a title (1 to 16 hex digits)\n"
    "  ban PLAYER | unban PLAYER          PLAYER: e-mail address or player id\n"
    "  add-app APPID [TOKEN] [NAME]       add an own-login application (prints the token)\n"
    "  allow APPID PLAYER                 add a player to an application's allow-list\n"
    "  set-aggregation TITLE STAT max|last|sum\n"
    "  seed-leaderboard TITLE STAT COUNT  benchmark data: COUNT accounts with values\n"
    "  hash-bench [N]                     time N Argon2id hashes with the configured cost\n"
    "The configuration is --config, else $CORVALIS_CONFIG, else ./corvalis.toml if present.\n";

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch()).count();
}

std::optional<AccountRow> findPlayer(Store& s, const std::string& who) {
    if (who.find('@') != std::string::npos) return s.accountByEmail(normaliseEmail(who));
    std::string id = who;
    for (auto& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s.accountById(id);
}

int serve(const Config& c) {
    auto store = openStore(c);
    store->migrate();
    for (const auto& a : c.statAggregations)
        store->setAggregation(a.title, a.statistic, *parseAggregation(a.aggregation));
    if (!c.defaultTitle.empty() && !store->titleExists(c.defaultTitle))
        std::cerr << "corvalis-server: warning: default title " << c.defaultTitle << " does not exist\n";
    auto mailer = makeMailer(c);
    Clock clock;
    Service service(c, *store, *mailer, clock);
    HttpServer server(c, service);
    uint16_t port = server.listen();
    std::string host = c.listen.find(':') != std::string::npos ? "[" + c.listen + "]" : c.listen;
    std::cout << "corvalis-server listening on " << (c.tls ? "https" : "http") << "://" << host << ":" << port
              << " (" << c.backend << ")" << std::endl;
    server.run();
    std::cout << "corvalis-server stopped" << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (argc == 2 && std::strcmp(argv[1], "__hash-helper") == 0) return runHashHelper(3);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string configPath;
    for (std::size_t i = 0; i < args.size();) {
        if (args[i] == "--config" && i + 1 < args.size()) {
            configPath = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kUsage;
            return 0;
        } else {
            ++i;
        }
    }
    if (configPath.empty())
        if (const char* e = std::getenv("CORVALIS_CONFIG")) configPath = e;
    if (configPath.empty() && std::filesystem::exists("corvalis.toml")) configPath = "corvalis.toml";
    std::string cmd = args.empty() ? "serve" : args[0];
    auto arg = [&](std::size_t i) -> std::string {
        if (i >= args.size()) {
            std::cerr << kUsage;
            std::exit(2);
        }
        return args[i];
    };
    try {
        cryptoInit();
        curl_global_init(CURL_GLOBAL_DEFAULT);
        if (cmd == "init") {
            std::filesystem::path dir = ".";
            bool plain = false;
            int port = 8443;
            for (std::size_t i = 1; i < args.size(); ++i) {
                if (args[i] == "--dir") dir = arg(++i);
                else if (args[i] == "--plain-http") plain = true;
                else if (args[i] == "--port") port = std::stoi(arg(++i));
                else { std::cerr << kUsage; return 2; }
            }
            return runInit(dir, plain, port);
        }
        Config c = Config::load(configPath);
        c.validate();
        if (cmd == "serve") return serve(c);
        if (cmd == "hash-bench") {
            int n = args.size() > 1 ? std::stoi(args[1]) : 20;
            PasswordHasher h(c.argon2MemoryKiB, c.argon2Passes, 1);
            auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) (void)h.hash("benchmark-password");
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::cout << n << " Argon2id hashes (" << c.argon2MemoryKiB << " KiB, " << c.argon2Passes
                      << " passes) in " << s << " s: " << n / s << " hashes/s on one core\n";
            return 0;
        }
        auto store = openStore(c);
        store->migrate();
        if (cmd == "migrate") {
            std::cout << "schema version " << store->migrate() << "\n";
            return 0;
        }
        if (cmd == "add-title") {
            std::string id = arg(1);
            if (!isValidTitleId(id)) { std::cerr << "a title id has 1 to 16 hex digits\n"; return 2; }
            store->createTitle(id, args.size() > 2 ? args[2] : id, nowMs());
            std::cout << "title " << id << " added\n";
            return 0;
        }
        if (cmd == "ban" || cmd == "unban") {
            auto a = findPlayer(*store, arg(1));
            if (!a) { std::cerr << "no such player\n"; return 1; }
            store->setBanned(a->id, cmd == "ban");
            if (cmd == "ban") store->deleteSessions(a->id);
            std::cout << "player " << a->id << (cmd == "ban" ? " banned\n" : " unbanned\n");
            return 0;
        }
        if (cmd == "add-app") {
            std::string appid = arg(1);
            std::string token = args.size() > 2 ? args[2] : base64UrlEncode(randomBytes(24));
            store->createApplication(appid, token, args.size() > 3 ? args[3] : appid, nowMs());
            std::cout << "application " << appid << " added; token " << token << "\n";
            return 0;
        }
        if (cmd == "allow") {
            std::string appid = arg(1);
            if (!store->applicationToken(appid)) { std::cerr << "no such application\n"; return 1; }
            auto a = findPlayer(*store, arg(2));
            if (!a) { std::cerr << "no such player\n"; return 1; }
            store->allowPlayer(appid, a->id);
            std::cout << "player " << a->id << " allowed for " << appid << "\n";
            return 0;
        }
        if (cmd == "set-aggregation") {
            auto agg = parseAggregation(arg(3));
            if (!agg) { std::cerr << "aggregation must be max, last or sum\n"; return 2; }
            if (!isValidStatisticName(arg(2))) { std::cerr << "invalid statistic name\n"; return 2; }
            store->setAggregation(arg(1), arg(2), *agg);
            std::cout << "statistic " << arg(2) << " of " << arg(1) << " aggregates by " << aggregationName(*agg) << "\n";
            return 0;
        }
        if (cmd == "seed-leaderboard") {
            PasswordHasher h(c.argon2MemoryKiB, c.argon2Passes, 1);
            store->seedLeaderboard(arg(1), arg(2), std::stoll(arg(3)), h.hash("bench-password"), nowMs());
            std::cout << "seeded " << arg(3) << " entries\n";
            return 0;
        }
        std::cerr << kUsage;
        return 2;
    } catch (const ConfigError& e) {
        std::cerr << "corvalis-server: configuration: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "corvalis-server: " << e.what() << "\n";
        return 1;
    }
}
