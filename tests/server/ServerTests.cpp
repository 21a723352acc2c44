// The server suite: every call against a real corvalis-server process, on SQLite or, in the
// _pg binary, on a real PostgreSQL started by the test binary itself.

#include "Harness.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <signal.h>
#include <sstream>
#include <thread>

using namespace corvalis::test;
namespace fs = std::filesystem;

namespace corvalis::test {
// Runs a real corvalis-server process and checks it over HTTP, raw TCP and its command line,
// reading answers, stored rows, logs and exit codes. A global environment starts the shared
// PostgreSQL cluster before the first test and destroys it after the last, in the binary built for
// PostgreSQL. The Srv fixture gives a test a started Server, and derived fixtures change its
// settings through overrides(); tests that need start options, two servers or none use plain TEST
// and build what they need. Hours pass by moving the server's clock with advanceClock, while the
// connection and shutdown tests wait in real time.
bool usePostgres() { return CORVALIS_TEST_POSTGRES != 0; }
} // namespace corvalis::test

namespace {

// Ties the cluster's life to the whole run: GoogleTest calls SetUp before the first test and
// TearDown after the last, so a fixture finds the cluster running when it makes its server. In the
// SQLite binary both do nothing.
class PgEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (usePostgres()) PgCluster::instance().start();
    }
    void TearDown() override {
        if (usePostgres()) PgCluster::instance().destroy();
    }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. The registration
// happens during static initialisation, before the tests are run, which is early enough for SetUp
// to be called. The pointer itself is never read.
[[maybe_unused]] testing::Environment* const kEnv = testing::AddGlobalTestEnvironment(new PgEnvironment);

class Srv : public testing::Test {
protected:
    // overrides() is called here and not in a constructor because a virtual call reaches the
    // derived fixture's version only once the whole object is built.
    void SetUp() override {
        server = std::make_unique<Server>(overrides());
        server->start();
    }
    // Keys are "section.key" and values are TOML text, so a string or list brings its own quotes
    // or brackets, while numbers and true or false stand bare.
    virtual std::map<std::string, std::string> overrides() { return {}; }
    // Several tests stop the server and then read files under server->dir(), so the object has to
    // outlive the process it started.
    std::unique_ptr<Server> server;
};

// ------------------------------------------------------------ the own-login client, written from the protocol
const std::string kIv = "CorvalisLoginIV!";

// EVP_EncodeBlock writes four characters for every three input bytes or part of three, then a NUL,
// for which the extra byte is reserved. Five bytes give 4 * ((5 + 2) / 3) = 8 characters: 9 bytes
// are reserved and the text is cut back to 8.
std::string b64(const std::string& in) {
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}
// EVP_DecodeBlock counts the bytes that padding stands for as decoded zeros, so the '=' signs are
// counted and taken off: "YQ==" gives n = 3, less 2, and one byte is left. Invalid Base64 makes n
// negative and yields an empty string.
std::string unb64(const std::string& in) {
    std::string out(in.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    if (n < 0) return "";
    std::size_t pad = 0;
    if (!in.empty() && in.back() == '=') ++pad;
    if (in.size() > 1 && in[in.size() - 2] == '=') ++pad;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}
// AES-256-CBC in either direction, with the SHA-256 of the token as the key and kIv as the fixed
// IV. The same text and token therefore always give the same cipher text, which the test comparing
// whole answer bodies depends on.
std::string cipher(const std::string& in, const std::string& token, bool enc) {
    unsigned char key[32];
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), key);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, reinterpret_cast<const unsigned char*>(kIv.data()),
                      enc ? 1 : 0);
    // Encryption pads to a full 16-byte block, so 16 input bytes become 32. The 32 spare bytes
    // cover that growth and the extra block OpenSSL may need while decrypting.
    std::string out(in.size() + 32, '\0');
    int a = 0, b = 0;
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &a,
                     reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    int ok = EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + a, &b);
    EVP_CIPHER_CTX_free(ctx);
    // On decryption the final step refuses text whose padding does not fit, which a wrong token
    // nearly always causes. The marker keeps that case apart from the empty string that phpDecrypt
    // returns for empty input.
    if (ok != 1) return "<bad padding>";
    out.resize(static_cast<std::size_t>(a + b));
    return out;
}
// An empty text or key gives an empty string, not the block of pure padding that encrypting an
// empty text would produce. With an empty token ownLogin therefore sends every form field empty.
std::string phpEncrypt(const std::string& content, const std::string& key) {
    if (content.empty() || key.empty()) return "";
    return b64(cipher(content, key, true));
}
// The same rule in reverse: empty content or an empty key gives an empty string before anything is
// decoded. Content that is not Base64 reaches cipher() as zero bytes, where the final step fails,
// so it comes back as the bad padding marker.
std::string phpDecrypt(const std::string& content, const std::string& key) {
    if (content.empty() || key.empty()) return "";
    return cipher(unb64(content), key, false);
}
// curl allocates the escaped text, so it is copied before curl_free releases it. Base64 and tokens
// need the escaping because a form body reads '+' as a space: "tok+en" has to travel as
// "tok%2Ben".
std::string formEscape(const std::string& s) {
    char* e = curl_easy_escape(nullptr, s.c_str(), static_cast<int>(s.size()));
    std::string r = e;
    curl_free(e);
    return r;
}

// Declared ahead of its definition, which stands with the helpers for the API document, because
// the test of password resets and locks uses it first.
std::string outboxToken(const fs::path& outbox);

// A file that cannot be opened reads as an empty string, so a caller searching it for a text fails
// its expectation instead of throwing.
std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The members of an own-server log-in answer after decryption. They stay empty when the HTTP
// status is not 200 or the body is not a JSON object, so a test has to look at status to tell that
// case from members sent empty.
struct OwnLoginAnswer {
    long status;
    std::string code, uid, name, msg;
};
// The application id, address and password are encrypted with the token, and the token itself goes
// along in the form. The answer is decrypted with that same token even where it is not the
// application's own: the call with "other-token" reads its 10002 this way.
OwnLoginAnswer ownLogin(Server& s, const std::string& appid, const std::string& token, const std::string& email,
                        const std::string& password) {
    std::string form = "appid=" + formEscape(phpEncrypt(appid, token)) + "&apptoken=" + formEscape(token) +
                       "&email=" + formEscape(phpEncrypt(email, token)) +
                       "&password=" + formEscape(phpEncrypt(password, token));
    auto r = s.raw("POST", "/login/encrypted/", form, {"Content-Type: application/x-www-form-urlencoded"});
    OwnLoginAnswer a{r.status, "", "", "", ""};
    if (r.status == 200 && r.j.is_object()) {
        a.code = phpDecrypt(r.j.value("code", ""), token);
        a.uid = phpDecrypt(r.j.value("uid", ""), token);
        a.name = phpDecrypt(r.j.value("name", ""), token);
        a.msg = phpDecrypt(r.j.value("msg", ""), token);
    }
    return a;
}

} // namespace

// ------------------------------------------------------------ accounts

TEST_F(Srv, HealthAndRegisterLoginInfo) {
    auto h = server->raw("GET", "/healthz", "");
    EXPECT_EQ(h.status, 200);
    EXPECT_EQ(h.j["status"], "ok");

    auto r = server->call("/v1/register", {{"email", "Alice@Example.com"}, {"password", "secret1"},
                                           {"username", "alice"}, {"display_name", "alice"},
                                           {"require_both_username_and_email", true}, {"title_id", server->title}});
    ASSERT_EQ(r.status, 200) << r.body;
    std::string id = r.j["player_id"];
    EXPECT_EQ(id.size(), 16u);
    EXPECT_FALSE(r.j["session_ticket"].get<std::string>().empty());

    auto l = server->call("/v1/login", {{"email", "alice@example.com"}, {"password", "secret1"}});
    ASSERT_EQ(l.status, 200) << l.body;
    EXPECT_EQ(l.j["player_id"], id);
    std::string ticket = l.j["session_ticket"];

    auto info = server->call("/v1/account/info", json::object(), ticket);
    ASSERT_EQ(info.status, 200) << info.body;
    EXPECT_EQ(info.j["username"], "alice");
    EXPECT_EQ(info.j["email"], "Alice@Example.com");
    EXPECT_EQ(info.j["display_name"], "alice");
    EXPECT_EQ(info.j["player_id"], id);

    auto d = server->call("/v1/account/display-name", {{"display_name", "Alice W."}}, ticket);
    ASSERT_EQ(d.status, 200) << d.body;
    EXPECT_EQ(d.j["display_name"], "Alice W.");
    // A second read shows that the new name was stored and not only echoed by the call that set
    // it.
    EXPECT_EQ(server->call("/v1/account/info", json::object(), ticket).j["display_name"], "Alice W.");
    // X-Authorization works as well as Authorization: Bearer.
    auto x = server->raw("POST", "/v1/account/info", "{}", {"X-Authorization: " + ticket});
    EXPECT_EQ(x.status, 200);
    // The scheme is case-insensitive.
    EXPECT_EQ(server->raw("POST", "/v1/account/info", "{}", {"Authorization: bearer " + ticket}).status, 200);
    EXPECT_EQ(server->raw("POST", "/v1/account/info", "{}", {"Authorization: BEARER " + ticket}).status, 200);
}

TEST_F(Srv, RegisterErrors) {
    server->registerPlayer("bob@example.com", "secret1", "bobby");
    auto reg = [&](json b) { return server->call("/v1/register", b); };
    EXPECT_EQ(reg({{"email", "BOB@example.com"}, {"password", "secret1"}, {"username", "other"}}).code(), 1006);
    EXPECT_EQ(reg({{"email", "bob2@example.com"}, {"password", "secret1"}, {"username", "BOBBY"}}).code(), 1009);
    EXPECT_EQ(reg({{"email", "not-an-address"}, {"password", "secret1"}, {"username", "carol"}}).code(), 1142);
    EXPECT_EQ(reg({{"email", "c@example.c"}, {"password", "secret1"}, {"username", "carol"}}).code(), 1142);
    EXPECT_EQ(reg({{"email", "c@example.com"}, {"password", "12345"}, {"username", "carol"}}).code(), 1142);
    EXPECT_EQ(reg({{"email", "c@example.com"}, {"password", "secret1"}, {"username", "ca"}}).code(), 1003);
    EXPECT_EQ(reg({{"email", "c@example.com"}, {"password", "secret1"}, {"username", std::string(21, 'x')}}).code(), 1003);
    // Both the user name and require_both_username_and_email are left out: without the flag set to
    // false, a missing name is an error.
    EXPECT_EQ(reg({{"email", "c@example.com"}, {"password", "secret1"}}).code(), 1003);
    EXPECT_EQ(reg({{"email", "c@example.com"}, {"password", "secret1"}, {"username", "carol"}, {"title_id", "FFFF"}}).code(), 1004);
    EXPECT_EQ(reg({{"email", "c@example.com"}, {"password", "secret1"}, {"username", "carol"}, {"title_id", "zz'"}}).code(), 1004);
    // Without the flag a user name is optional.
    auto ok = reg({{"email", "d@example.com"}, {"password", "secret1"}, {"require_both_username_and_email", false}});
    EXPECT_EQ(ok.status, 200) << ok.body;
    // Boundaries: 3 and 20 characters pass; 6-character password passes; Unicode counts per unit.
    EXPECT_EQ(reg({{"email", "e@example.com"}, {"password", "123456"}, {"username", "abc"}}).status, 200);
    EXPECT_EQ(reg({{"email", "f@example.com"}, {"password", "123456"}, {"username", std::string(20, 'y')}}).status, 200);
    EXPECT_EQ(reg({{"email", "用户@例子.com"}, {"password", "123456"}, {"username", "玩家一号"}}).status, 200);
    // The game's e-mail rule and display-name rule (the library both link).
    EXPECT_EQ(reg({{"email", "x\u207F\u2102@example.com"}, {"password", "123456"}, {"username", "letters"}}).status, 200);
    // A right-to-left override, a zero-width space, a line separator and a name made only of
    // joiners. The four calls may share one address and user name because each is refused before
    // an account exists.
    for (const char* hidden : {"\u202Eevil", "ab\u200Bc", "a\u2028bc", "\u200D\u200D\u200D"})
        EXPECT_EQ(reg({{"email", "h@example.com"}, {"password", "123456"}, {"username", "hidden"}, {"display_name", hidden}})
                      .name(),
                  "InvalidDisplayName")
            << hidden;
    auto e = reg({{"email", "g@example.com"}, {"password", "123456"}, {"username", "tab\there"}});
    EXPECT_EQ(e.code(), 1003);
    EXPECT_EQ(e.j["error"]["name"], "InvalidUsernameOrPassword");
    EXPECT_FALSE(e.j["error"]["message"].get<std::string>().empty());
}

TEST_F(Srv, LoginErrorsAndBan) {
    auto [id, t] = server->registerPlayer("erin@example.com", "secret1", "erin");
    EXPECT_EQ(server->call("/v1/login", {{"email", "nobody@example.com"}, {"password", "secret1"}}).code(), 1001);
    EXPECT_EQ(server->call("/v1/login", {{"email", "erin@example.com"}, {"password", "wrong!!"}}).code(), 1142);
    EXPECT_EQ(server->call("/v1/login", {{"email", "erin@example.com"}, {"password", "secret1"}, {"title_id", "ABC"}}).code(), 1004);
    // ban is given the address here and unban the player id further down, so both ways of naming a
    // player are exercised.
    auto b = server->cli({"ban", "erin@example.com"});
    ASSERT_EQ(b.exitCode, 0) << b.output;
    EXPECT_EQ(server->call("/v1/login", {{"email", "erin@example.com"}, {"password", "secret1"}}).code(), 1002);
    // Either the code for a banned account or a plain 401 is accepted for the ticket issued before
    // the ban; what counts is that it no longer opens the account.
    EXPECT_EQ(server->call("/v1/account/info", json::object(), t).code() == 1002 ||
                  server->call("/v1/account/info", json::object(), t).status == 401,
              true);
    ASSERT_EQ(server->cli({"unban", id}).exitCode, 0);
    EXPECT_EQ(server->call("/v1/login", {{"email", "erin@example.com"}, {"password", "secret1"}}).status, 200);
}

// Unknown and known addresses take turns, so a slow spell of the machine falls on both lists. The
// passwords are wrong throughout, which makes the existence of the account the one difference
// being timed.
TEST_F(Srv, UnknownAndWrongPasswordTakeEqualTime) {
    server->registerPlayer("tim@example.com", "secret1", "timing");
    auto time = [&](const std::string& email) {
        auto t0 = std::chrono::steady_clock::now();
        server->call("/v1/login", {{"email", email}, {"password", "wrong-password"}});
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    std::vector<double> unknown, wrong;
    for (int i = 0; i < 7; ++i) {
        unknown.push_back(time("nobody" + std::to_string(i) + "@example.com"));
        wrong.push_back(time("tim@example.com"));
    }
    // Index 3 of seven sorted times is the median. It stays representative even if the last calls
    // are answered early because the failures have by then set off a lock. Each median must be
    // more than a third of the other: with 60 ms for one, the other has to lie between 20 and 180
    // ms.
    std::sort(unknown.begin(), unknown.end());
    std::sort(wrong.begin(), wrong.end());
    // Both run one Argon2id verification (tens of ms); the medians are alike, where skipping
    // the hash for unknown addresses would make them differ many times over.
    EXPECT_GT(unknown[3], wrong[3] / 3);
    EXPECT_GT(wrong[3], unknown[3] / 3);
}

// A stored hash carries its own parameters, "m=" being the memory in KiB. Raising the setting
// changes no row by itself; a log-in brings the plain password, and with it the chance to hash
// again, so the row moves from 19456 to 20480 there.
TEST_F(Srv, RehashOnLoginWhenParametersRise) {
    server->registerPlayer("rh@example.com", "secret1", "rehash");
    std::string before = server->queryOne("SELECT password_hash FROM accounts WHERE email_norm = 'rh@example.com'");
    EXPECT_NE(before.find("m=19456"), std::string::npos) << before;
    server->stop();
    // The settings are rewritten while the server is down. The database stays as it was, so the
    // account comes back with its old hash under the new parameters.
    server->writeConfig({{"accounts.argon2_memory_kib", "20480"}});
    server->start();
    server->login("rh@example.com", "secret1");
    std::string after = server->queryOne("SELECT password_hash FROM accounts WHERE email_norm = 'rh@example.com'");
    EXPECT_NE(after.find("m=20480"), std::string::npos) << after;
    server->login("rh@example.com", "secret1");
}

// A missing ticket, a made-up one and a real one with a changed character are all refused with 401
// before the clock is touched, so those refusals cannot be due to age.
TEST_F(Srv, Tokens) {
    auto [id, t] = server->registerPlayer("tok@example.com", "secret1", "tokens");
    auto none = server->call("/v1/account/info", json::object());
    EXPECT_EQ(none.status, 401);
    EXPECT_EQ(none.code(), 1000);
    auto forged = server->call("/v1/account/info", json::object(), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    EXPECT_EQ(forged.status, 401);
    EXPECT_EQ(forged.name(), "NotAuthenticated");
    std::string flipped = t;
    // Picks a character that is sure to differ: 'A' becomes 'B' and anything else becomes 'A'. The
    // ticket keeps its length, so only its content can give it away.
    flipped[0] = flipped[0] == 'A' ? 'B' : 'A';
    EXPECT_EQ(server->call("/v1/account/info", json::object(), flipped).status, 401);
    // Only a hash of the ticket is stored.
    EXPECT_EQ(server->queryOne("SELECT count(*) FROM sessions WHERE token_hash = '" + t + "'"), "0");
    EXPECT_EQ(server->call("/v1/account/info", json::object(), t).status, 200);
    // The ticket worked on the line above, so 25 hours are what ends it. The answer says
    // SessionExpired and not NotAuthenticated, which means the server still recognises a session
    // that has run out.
    server->advanceClock(25LL * 3600 * 1000);
    auto expired = server->call("/v1/account/info", json::object(), t);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.name(), "SessionExpired");
}

// One account holds three sessions: "other" from the registration, never refreshed; "t" from a
// log-in, refreshed after 23 hours and later logged out; and "third", opened just before that
// log-out to show that it survives it.
TEST_F(Srv, RefreshExtendsALiveSessionAndLogOutEndsIt) {
    auto [id, other] = server->registerPlayer("life@example.com", "secret1", "lifetime");
    auto l = server->call("/v1/login", {{"email", "life@example.com"}, {"password", "secret1"}});
    std::string t = l.j["session_ticket"];
    auto info = [&](const std::string& ticket) { return server->call("/v1/account/info", json::object(), ticket); };
    server->advanceClock(23LL * 3600 * 1000);
    auto refreshed = server->call("/v1/session/refresh", json::object(), t);
    ASSERT_EQ(refreshed.status, 200) << refreshed.body;
    // A refresh gives a full lifetime counted from the moment of the call. Done 23 hours after the
    // log-in, it moves the expiry by 23 hours; the 5000 ms of tolerance cover the real time spent
    // between the two calls.
    EXPECT_NEAR(static_cast<double>(refreshed.j["expires_at_ms"].get<int64_t>() - l.j["expires_at_ms"].get<int64_t>()),
                23.0 * 3600 * 1000, 5000.0);
    server->advanceClock(2LL * 3600 * 1000); // 25 h after log-in: only the refreshed one lives
    EXPECT_EQ(info(t).status, 200);
    auto expired = server->call("/v1/session/refresh", json::object(), other);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.name(), "SessionExpired");
    EXPECT_EQ(info(other).name(), "SessionExpired"); // a refusal revives nothing

    std::string third = server->login("life@example.com", "secret1");
    auto out = server->call("/v1/logout", json::object(), t);
    ASSERT_EQ(out.status, 200) << out.body;
    EXPECT_EQ(out.j, json::object());
    // After a log-out the ticket is unknown rather than expired, and the log-out call itself
    // refuses it as well, so logging out twice is an error and not a silent success.
    for (const char* path : {"/v1/account/info", "/v1/session/refresh", "/v1/logout"}) {
        auto r = server->call(path, json::object(), t);
        EXPECT_EQ(r.status, 401) << path;
        EXPECT_EQ(r.name(), "NotAuthenticated") << path;
    }
    EXPECT_EQ(info(third).status, 200); // log-out ends that session only
    EXPECT_EQ(server->call("/v1/logout", json::object()).status, 401);
    // A ban ends the sessions: none can be kept alive.
    ASSERT_EQ(server->cli({"ban", id}).exitCode, 0);
    EXPECT_EQ(server->call("/v1/session/refresh", json::object(), third).status, 401);
}

// Five wrong passwords lock the account for this client, so the sixth call is refused although its
// password is right. The answer asks for 300 seconds, and the clock is moved 301 to land just past
// them.
TEST_F(Srv, BruteForceLockAndExpiry) {
    server->registerPlayer("bf@example.com", "secret1", "brute");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(server->call("/v1/login", {{"email", "bf@example.com"}, {"password", "guess" + std::to_string(i)}}).code(), 1142);
    auto locked = server->call("/v1/login", {{"email", "bf@example.com"}, {"password", "secret1"}});
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.code(), 1199);
    EXPECT_EQ(locked.headers["retry-after"], "300");
    server->advanceClock(301 * 1000);
    EXPECT_EQ(server->call("/v1/login", {{"email", "bf@example.com"}, {"password", "secret1"}}).status, 200);
}

// The twelve failures go to twelve different accounts, so none collects the five that would lock
// it. Only a count kept per client address can explain why the victim's first log-in, with the
// right password, is refused.
TEST_F(Srv, BruteForceLockPerAddress) {
    server->registerPlayer("victim@example.com", "secret1", "victim");
    for (int i = 0; i < 12; ++i)
        server->call("/v1/login", {{"email", "spray" + std::to_string(i) + "@example.com"}, {"password", "secret1"}});
    EXPECT_EQ(server->call("/v1/login", {{"email", "victim@example.com"}, {"password", "secret1"}}).code(), 1199);
    server->advanceClock(301 * 1000);
    EXPECT_EQ(server->call("/v1/login", {{"email", "victim@example.com"}, {"password", "secret1"}}).status, 200);
}

// Lets a test choose the source of each log-in through X-Forwarded-For, which the server follows
// because of trust_forwarded_for. Eight failures from all sources together slow the account down.
// The limit per source is 20, which no test here reaches, so the locks seen are those of the
// account.
class ManySources : public Srv {
    std::map<std::string, std::string> overrides() override {
        return {{"server.trust_forwarded_for", "true"}, {"brute_force.max_account_failures_all_sources", "8"},
                {"brute_force.max_address_failures", "20"}};
    }

protected:
    // The account is fixed and only password and source vary. raw() is used because call() takes
    // no extra headers.
    HttpResult login(const std::string& password, const std::string& source) {
        return server->raw("POST", "/v1/login", json{{"email", "target@example.com"}, {"password", password}}.dump(),
                           {"Content-Type: application/json", "X-Forwarded-For: " + source});
    }
    // Srv::SetUp has to come first, since it creates and starts the server that takes the
    // registration.
    void SetUp() override {
        Srv::SetUp();
        server->registerPlayer("target@example.com", "secret1", "target");
    }
};

TEST_F(ManySources, FailuresLockTheirSourceNotTheAccount) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(login("guess" + std::to_string(i), "203.0.113.1").code(), 1142);
    EXPECT_EQ(login("secret1", "203.0.113.1").code(), 1199);
    // The account has five failures by now, below the eight at which it slows down for everyone,
    // so a source with none of its own gets in.
    EXPECT_EQ(login("secret1", "198.51.100.1").status, 200);
    // IPv6 sources count per /64.
    for (int i = 1; i <= 5; ++i) login("guess", "2001:db8:1::" + std::to_string(i));
    // The address ending in ::99 has never failed itself. It is locked because it shares the /64
    // of 2001:db8:1:: with the five that did, while 2001:db8:2::1 lies in another /64 and gets in.
    EXPECT_EQ(login("secret1", "2001:db8:1::99").code(), 1199);
    EXPECT_EQ(login("secret1", "2001:db8:2::1").status, 200);
}

// Eight sources fail once each, so none comes near a limit of its own, yet together they make
// eight and even a new source with the right password has to wait. That wait is one second after
// the eighth failure and two after the ninth.
TEST_F(ManySources, ManySourcesSlowTheAccountDownWithADoublingDelay) {
    for (int i = 1; i <= 8; ++i) login("guess", "192.0.2." + std::to_string(i));
    auto locked = login("secret1", "198.51.100.7");
    EXPECT_EQ(locked.code(), 1199);
    EXPECT_EQ(locked.headers["retry-after"], "1");
    // One millisecond past the one-second wait, so that the next guess is checked as a log-in and
    // counts as the ninth failure.
    server->advanceClock(1001);
    login("guess", "192.0.2.9");
    EXPECT_EQ(login("secret1", "198.51.100.7").headers["retry-after"], "2");
    server->advanceClock(2001);
    EXPECT_EQ(login("secret1", "198.51.100.7").status, 200);
}

// Sets both kinds of lock, five failures from one source and then eight more from as many others,
// and shows that the right password is refused. After the reset the same source gets in at once
// with the new password, without any move of the clock.
TEST_F(ManySources, AResetLiftsEveryLock) {
    for (int i = 0; i < 5; ++i) login("guess", "203.0.113.1");
    for (int i = 1; i <= 8; ++i) login("guess", "192.0.2." + std::to_string(i));
    ASSERT_EQ(login("secret1", "203.0.113.1").code(), 1199);
    ASSERT_EQ(server->call("/v1/account/recovery-email", {{"email", "target@example.com"}, {"title_id", server->title}})
                  .status,
              200);
    std::string token = outboxToken(server->dir() / "outbox");
    ASSERT_EQ(server->call("/v1/account/reset-password", {{"token", token}, {"new_password", "secret2"}}).status, 200);
    EXPECT_EQ(login("secret2", "203.0.113.1").status, 200);
}

TEST_F(Srv, RecoveryEmail) {
    server->registerPlayer("rec@example.com", "secret1", "recover");
    auto rec = [&](json b) { return server->call("/v1/account/recovery-email", b); };
    auto ok = rec({{"email", "rec@example.com"}, {"title_id", server->title}});
    ASSERT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(rec({{"email", "nobody@example.com"}, {"title_id", server->title}}).code(), 1001);
    EXPECT_EQ(rec({{"email", "bad address"}, {"title_id", server->title}}).code(), 1005);
    EXPECT_EQ(rec({{"email", "rec@example.com"}, {"title_id", "ABCDEF"}}).code(), 1004);
    EXPECT_EQ(rec({{"email", "rec@example.com"}}).code(), 1004);
    // The message is in the outbox; its link resets the password.
    std::string token;
    for (auto& f : fs::directory_iterator(server->dir() / "outbox")) {
        std::ifstream in(f.path());
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(all.find("To: rec@example.com"), std::string::npos);
        // The token is the 43 characters after "token=", and 6 is the length of that marker.
        auto p = all.find("token=");
        ASSERT_NE(p, std::string::npos);
        token = all.substr(p + 6, 43);
    }
    auto reset = server->call("/v1/account/reset-password", {{"token", token}, {"new_password", "newsecret"}});
    EXPECT_EQ(reset.status, 200) << reset.body;
    // A token serves once: the second use is refused although the new password is acceptable.
    EXPECT_EQ(server->call("/v1/account/reset-password", {{"token", token}, {"new_password", "again123"}}).status, 400);
    server->login("rec@example.com", "newsecret");
    // Per-address limit: 3 an hour.
    rec({{"email", "rec@example.com"}, {"title_id", server->title}});
    rec({{"email", "rec@example.com"}, {"title_id", server->title}});
    // The successful request at the top of the test counts too, so with the two above the address
    // has had its three and this is one more.
    auto limited = rec({{"email", "rec@example.com"}, {"title_id", server->title}});
    EXPECT_EQ(limited.code(), 1199);
    server->advanceClock(16 * 60 * 1000); // an hour means an hour, not the log-in window
    EXPECT_EQ(rec({{"email", "rec@example.com"}, {"title_id", server->title}}).code(), 1199);
    // The ban is set before the clock moves. Once the hour is over the limit no longer answers
    // first, and the code for a banned account shows.
    server->cli({"ban", "rec@example.com"});
    server->advanceClock(3601 * 1000);
    EXPECT_EQ(rec({{"email", "rec@example.com"}, {"title_id", server->title}}).code(), 1002);
}

// ------------------------------------------------------------ floods

namespace {

// Argon2id hashes and verifications the server has run (a test-only counter).
int64_t hashesRun(Server& s) {
    // A missing counter reads as -1. Callers take one reading before and one after and compare
    // them, since the count already includes the hashes made for earlier registrations.
    return s.raw("GET", "/_test/counters", "").j.value("password_hashes", int64_t{-1});
}

} // namespace

// The token is looked up before the new password is hashed. Three made-up tokens therefore leave
// the counter where it was, and sending many of them costs the server no Argon2id work.
TEST_F(Srv, ResetWithAnUnknownTokenCostsNoHash) {
    int64_t before = hashesRun(*server);
    for (int i = 0; i < 3; ++i) {
        auto r = server->call("/v1/account/reset-password",
                              {{"token", "made-up-token-" + std::to_string(i)}, {"new_password", "secret99"}});
        EXPECT_EQ(r.name(), "InvalidToken") << r.body;
    }
    EXPECT_EQ(hashesRun(*server), before);
}

// Three calls an hour for each of three kinds, so that the fourth of a kind is the first one
// refused.
class TightLimits : public Srv {
    std::map<std::string, std::string> overrides() override {
        return {{"limits.register_per_client_per_hour", "3"}, {"limits.reset_per_client_per_hour", "3"},
                {"recovery.per_client_per_hour", "3"}};
    }
};

// Each kind has a count of its own: the used-up registrations do not stop the resets, nor those
// the recoveries. Failed calls count as well, since the resets and recoveries here all fail and
// the fourth is still refused. An hour and a second later a registration passes again.
TEST_F(TightLimits, RegisterResetAndRecoveryAreLimitedPerClient) {
    auto reg = [&](int i) {
        return server->call("/v1/register", {{"email", "flood" + std::to_string(i) + "@example.com"},
                                             {"password", "secret1"}, {"username", "flood" + std::to_string(i)}});
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reg(i).status, 200);
    auto refused = reg(3);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.code(), 1199);
    EXPECT_FALSE(refused.headers["retry-after"].empty());
    auto reset = [&] { return server->call("/v1/account/reset-password", {{"token", "x"}, {"new_password", "secret2"}}); };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reset().name(), "InvalidToken");
    EXPECT_EQ(reset().code(), 1199);
    auto recover = [&](int i) {
        return server->call("/v1/account/recovery-email",
                            {{"email", "who" + std::to_string(i) + "@example.com"}, {"title_id", server->title}});
    };
    // Every request names a different address, so the limit per address cannot be what stops the
    // fourth; only the one per client can. Until then 1001 says that the account is unknown.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(recover(i).code(), 1001);
    EXPECT_EQ(recover(3).code(), 1199);
    server->advanceClock(3601 * 1000);
    EXPECT_EQ(reg(4).status, 200);
}

// One hash may run and one hash for a new password may wait. Six passes make each hash slow enough
// for registrations sent together to overlap.
class OneHashAtATime : public Srv {
    std::map<std::string, std::string> overrides() override {
        return {{"accounts.hash_concurrency", "1"}, {"accounts.new_password_hash_queue", "1"},
                {"accounts.argon2_passes", "6"}};
    }
};

// The short queue holds for new passwords only. The log-in's verification waits for its turn and
// has to succeed, while a registration that finds the queue full is turned away at once with 503
// and a Retry-After of one second.
TEST_F(OneHashAtATime, ARegistrationFloodIsShedWhileLogInsWait) {
    server->registerPlayer("player@example.com", "secret1", "player");
    // One element per thread, sized before any thread starts, so each writes to its own element
    // without a lock. The results are read only after the joins.
    std::vector<HttpResult> floods(6);
    HttpResult login;
    std::vector<std::thread> th;
    for (std::size_t i = 0; i < floods.size(); ++i)
        th.emplace_back([&, i] {
            floods[i] = server->call("/v1/register", {{"email", "f" + std::to_string(i) + "@example.com"},
                                                     {"password", "secret1"}, {"username", "flood" + std::to_string(i)}});
        });
    th.emplace_back([&] { login = server->call("/v1/login", {{"email", "player@example.com"}, {"password", "secret1"}}); });
    for (auto& t : th) t.join();
    EXPECT_EQ(login.status, 200) << login.body;
    // How many of the six are shed depends on how the threads overlap, so the test asks for at
    // least one and checks that every other registration succeeded.
    int shed = 0;
    for (const auto& f : floods) {
        if (f.status == 503) {
            ++shed;
            EXPECT_EQ(f.code(), 1123);
            EXPECT_EQ(f.headers.at("retry-after"), "1");
        } else {
            EXPECT_EQ(f.status, 200) << f.body;
        }
    }
    // One hash runs and one waits; of six at once, the rest are shed.
    EXPECT_GE(shed, 1);
}

// ------------------------------------------------------------ local secrets

namespace {

// The mask keeps the read, write and execute bits of owner, group and others, and drops set-id and
// sticky bits from the comparison.
fs::perms modeOf(const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; }

} // namespace

// Files must be readable and writable by their owner alone and folders open to their owner alone.
// The first half checks what a running server writes, the second what init creates. The recovery
// request is there to put a message in the outbox, and the server is stopped before its files are
// examined.
TEST_F(Srv, EverythingTheServerWritesIsPrivate) {
    server->registerPlayer("private@example.com", "secret1", "private");
    ASSERT_EQ(server->call("/v1/account/recovery-email", {{"email", "private@example.com"}, {"title_id", server->title}})
                  .status,
              200);
    server->stop();
    const auto file = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(modeOf(server->dir() / "outbox"), fs::perms::owner_all);
    for (auto& mail : fs::directory_iterator(server->dir() / "outbox")) {
        EXPECT_EQ(modeOf(mail.path()), file);
    }
    EXPECT_EQ(modeOf(server->dir() / "access.log"), file);
    // On PostgreSQL the server's folder holds no database file to check.
    if (!usePostgres()) {
        EXPECT_EQ(modeOf(server->dir() / "db.sqlite"), file);
    }

    TempDir dir;
    // Neither "dev" nor "game" exists yet, so init has to create both folders and their modes are
    // its own choice. That is why the client's folder is checked below along with the server's.
    ASSERT_EQ(runCommand({serverBinary(), "init", "--dir", (dir.path / "dev").string(), "--port", "18443",
                          "--client-config", (dir.path / "game/client.toml").string()})
                  .exitCode,
              0);
    for (const char* name : {"corvalis.toml", "corvalis.db", "key.pem", "cert.pem"})
        EXPECT_EQ(modeOf(dir.path / "dev" / name), file) << name;
    EXPECT_EQ(modeOf(dir.path / "dev"), fs::perms::owner_all);
    EXPECT_EQ(modeOf(dir.path / "game/client.toml"), file) << "it holds the app token";
    EXPECT_EQ(modeOf(dir.path / "game"), fs::perms::owner_all);
}

TEST(ServerCli, InitWritesTheGamesClientConfigurationOnlyWhereNoneIs) {
    if (usePostgres()) GTEST_SKIP() << "init sets up SQLite";
    TempDir dir;
    for (bool plain : {false, true}) {
        const fs::path server = dir.path / (plain ? "plain" : "tls"), client = server / "client.toml";
        std::vector<std::string> args = {serverBinary(), "init", "--dir", server.string(), "--port", "18443",
                                         "--client-config", client.string()};
        if (plain) args.push_back("--plain-http");
        auto init = runCommand(args);
        ASSERT_EQ(init.exitCode, 0) << init.output;
        std::ifstream in(client);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::smatch m;
        for (const char* key : {"title id", "appid", "app token", "own-login IV"}) {
            // init prints a label, some spaces and the value. The group takes the text up to the
            // next space or line end, and the same text must stand between quotes in client.toml.
            ASSERT_TRUE(std::regex_search(init.output, m, std::regex(std::string(key) + " +([^ \n]+)"))) << key;
            EXPECT_NE(text.find("\"" + m[1].str() + "\""), std::string::npos) << key << " in\n" << text;
        }
        EXPECT_NE(text.find(plain ? "url = \"http://127.0.0.1:18443\"" : "url = \"https://127.0.0.1:18443\""),
                  std::string::npos) << text;
        // The left side says whether the ca_file line was found, and it is compared with !plain:
        // the line has to be there with TLS and has to be absent without it.
        EXPECT_EQ(text.find("ca_file = \"" + (server / "cert.pem").string() + "\"") != std::string::npos, !plain)
            << text;
    }
    // A second init for the same game file changes nothing, not even the server's folder.
    const fs::path other = dir.path / "other";
    // The client.toml under "tls" was left by the first round of the loop. init has to notice it
    // before it makes anything, since "other" must not exist afterwards.
    auto again = runCommand({serverBinary(), "init", "--dir", other.string(), "--port", "18443", "--client-config",
                             (dir.path / "tls/client.toml").string()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.output.find("client.toml exists already; init does nothing"), std::string::npos) << again.output;
    EXPECT_FALSE(fs::exists(other));
}

class ForwardedFor : public Srv {
    std::map<std::string, std::string> overrides() override {
        return {{"server.trust_forwarded_for", "true"}, {"server.trusted_proxies", "[\"10.0.0.0/8\", \"::1\"]"},
                {"brute_force.max_address_failures", "3"}};
    }
};

TEST_F(ForwardedFor, TheClientIsTheLastEntryNotWrittenByATrustedProxy) {
    server->registerPlayer("xff@example.com", "secret1", "forwarded");
    auto login = [&](const std::string& email, const std::string& password, const std::string& chain) {
        return server->raw("POST", "/v1/login", json{{"email", email}, {"password", password}}.dump(),
                           {"Content-Type: application/json", "X-Forwarded-For: " + chain});
    };
    // The client writes whatever it likes in front; our proxy (10.x) appended its peer.
    for (int i = 0; i < 3; ++i)
        login("spray" + std::to_string(i) + "@example.com", "secret1",
              "198.51.100." + std::to_string(i) + ", 203.0.113.9, 10.1.2.3");
    EXPECT_EQ(login("xff@example.com", "secret1", "192.0.2.77, 203.0.113.9, 10.1.2.3").code(), 1199);
    EXPECT_EQ(login("xff@example.com", "secret1", "203.0.113.10, 10.1.2.3").status, 200);
}

// ------------------------------------------------------------ statistics and leaderboards

TEST_F(Srv, StatisticsAggregation) {
    auto [id, t] = server->registerPlayer("st@example.com", "secret1", "stats");
    // "Laps" adds up and "Latest" takes the newest value. "Best" is never defined, so it shows the
    // default, which keeps the highest.
    ASSERT_EQ(server->cli({"set-aggregation", server->title, "Laps", "sum"}).exitCode, 0);
    ASSERT_EQ(server->cli({"set-aggregation", server->title, "Latest", "last"}).exitCode, 0);
    // Returns the value after aggregation, as the answer reports it, and not the one sent: with 10
    // stored for "Best", sending 5 returns 10.
    auto up = [&](const std::string& n, int64_t v) {
        auto r = server->call("/v1/statistics/update", {{"statistics", {{{"name", n}, {"value", v}}}}}, t);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.j["statistics"][0]["value"].get<int64_t>();
    };
    EXPECT_EQ(up("Best", 10), 10);
    EXPECT_EQ(up("Best", 5), 10);   // highest kept, never lowered
    EXPECT_EQ(up("Best", 12), 12);
    EXPECT_EQ(up("Best", -3), 12);
    EXPECT_EQ(up("Laps", 3), 3);
    EXPECT_EQ(up("Laps", 4), 7);
    EXPECT_EQ(up("Latest", 9), 9);
    EXPECT_EQ(up("Latest", 2), 2);
    // Sums stay in the 32-bit range the game reads.
    ASSERT_EQ(server->cli({"set-aggregation", server->title, "Debt", "sum"}).exitCode, 0);
    // "Laps" stands at 7, so the first sum is 2000000007. The next would be 4000000007 and is held
    // at 2147483647. The held value is the one stored, which is why -7 then gives 2147483640.
    // "Debt" meets the lower end in the same way, -4000000000 being held at -2147483648.
    EXPECT_EQ(up("Laps", 2000000000), 2000000007);
    EXPECT_EQ(up("Laps", 2000000000), 2147483647);
    EXPECT_EQ(up("Laps", -7), 2147483640);
    EXPECT_EQ(up("Debt", -2000000000), -2000000000);
    EXPECT_EQ(up("Debt", -2000000000), -2147483648LL);
    // A single submitted value outside the range, here 2 to the power 40, is refused with an
    // error, unlike a sum that grows out of it and is held at the limit.
    auto bad = server->call("/v1/statistics/update", {{"statistics", {{{"name", "Best"}, {"value", 1LL << 40}}}}}, t);
    EXPECT_EQ(bad.code(), 1000);
    EXPECT_EQ(server->call("/v1/statistics/update", {{"statistics", json::array()}}, t).code(), 1000);
    EXPECT_EQ(server->call("/v1/statistics/update", {{"statistics", {{{"name", "Best"}, {"value", "1"}}}}}, t).code(), 1000);
    EXPECT_EQ(server->call("/v1/statistics/update", {{"statistics", {{{"name", "Best"}, {"value", 1}}}}}).status, 401);
}

// The aggregations come from the settings alone, with no set-aggregation call; C0FFEE is the title
// the test server uses. 5 and 6 add up to 11 under "sum", and 1 replaces 9 under "last".
TEST(ServerStats, AggregationFromTheConfiguration) {
    Server s(std::map<std::string, std::string>{{"statistics.C0FFEE", "{ Total = \"sum\", Recent = \"last\" }"}});
    s.start();
    auto [id, t] = s.registerPlayer("cfg@example.com", "secret1", "configured");
    auto up = [&](const std::string& n, int64_t v) {
        return s.call("/v1/statistics/update", {{"statistics", {{{"name", n}, {"value", v}}}}}, t)
            .j["statistics"][0]["value"].get<int64_t>();
    };
    up("Total", 5);
    EXPECT_EQ(up("Total", 6), 11);
    up("Recent", 9);
    EXPECT_EQ(up("Recent", 1), 1);
}

TEST_F(Srv, LeaderboardOrderTiesAndLimits) {
    std::vector<std::string> tickets, ids;
    for (int i = 0; i < 5; ++i) {
        // Player 3 registers without a display name, so the test can see that its entry leaves the
        // member out.
        auto [id, t] = server->registerPlayer("lb" + std::to_string(i) + "@example.com", "secret1",
                                              "player" + std::to_string(i), i == 3 ? "" : "Name" + std::to_string(i));
        ids.push_back(id);
        tickets.push_back(t);
    }
    // Values: p0 50, p1 70, p2 50 (after p0: tie, p0 first), p3 90, p4 10 then 50 (last to reach 50).
    int64_t values[] = {50, 70, 50, 90, 10};
    for (int i = 0; i < 5; ++i)
        server->call("/v1/statistics/update", {{"statistics", {{{"name", "Score"}, {"value", values[i]}}}}}, tickets[i]);
    server->call("/v1/statistics/update", {{"statistics", {{{"name", "Score"}, {"value", 50}}}}}, tickets[4]);
    // p0 resubmitting 50 under "highest" does not move it behind the others.
    server->call("/v1/statistics/update", {{"statistics", {{{"name", "Score"}, {"value", 50}}}}}, tickets[0]);
    auto lb = server->call("/v1/leaderboard", {{"statistic", "Score"}, {"start_position", 0}, {"max_results", 20}}, tickets[0]);
    ASSERT_EQ(lb.status, 200) << lb.body;
    auto& e = lb.j["entries"];
    ASSERT_EQ(e.size(), 5u);
    // Indexes into ids, from the top: player 3 with 90, player 1 with 70, then the three at 50 in
    // the order in which they reached it. Player 4 stands last because its first value was 10 and
    // it came to 50 only with its second.
    std::vector<int> order = {3, 1, 0, 2, 4};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(e[k]["position"], k);
        EXPECT_EQ(e[k]["player_id"], ids[static_cast<std::size_t>(order[k])]) << k;
    }
    EXPECT_FALSE(e[0].contains("display_name")); // p3 has none
    EXPECT_EQ(e[1]["display_name"], "Name1");
    EXPECT_EQ(e[0]["value"], 90);
    // A page of two from position 2 holds players 0 and 2. Positions count from the top of the
    // board and not from the start of the page.
    auto page = server->call("/v1/leaderboard", {{"statistic", "Score"}, {"start_position", 2}, {"max_results", 2}}, tickets[0]);
    ASSERT_EQ(page.j["entries"].size(), 2u);
    EXPECT_EQ(page.j["entries"][0]["position"], 2);
    EXPECT_EQ(page.j["entries"][0]["player_id"], ids[0]);
    EXPECT_EQ(server->call("/v1/leaderboard", {{"statistic", "Score"}, {"max_results", 0}}, tickets[0]).j["entries"].size(), 0u);
    // Asking for far more than exists is answered with the five entries there are, and a start
    // past the end gives an empty list. Only a negative start is refused.
    EXPECT_EQ(server->call("/v1/leaderboard", {{"statistic", "Score"}, {"max_results", 1000000000000LL}}, tickets[0]).j["entries"].size(), 5u);
    EXPECT_EQ(server->call("/v1/leaderboard", {{"statistic", "Score"}, {"start_position", 100}}, tickets[0]).j["entries"].size(), 0u);
    EXPECT_EQ(server->call("/v1/leaderboard", {{"statistic", "Score"}, {"start_position", -1}}, tickets[0]).code(), 1000);
    EXPECT_EQ(server->call("/v1/leaderboard", {{"statistic", "Nothing"}}, tickets[0]).j["entries"].size(), 0u);
    EXPECT_EQ(server->call("/v1/leaderboard", {{"statistic", "Score"}}).status, 401);
}

namespace {

// The whole board as /v1/leaderboard lists it: player ids in order.
std::vector<std::string> wholeBoard(Server& s, const std::string& stat, const std::string& ticket) {
    std::vector<std::string> ids;
    // The board read this way has 13 players, far fewer than the 100 asked for, so the list is
    // complete. A larger board would be cut, and the comparison with it would cover only its top.
    auto listed = s.call("/v1/leaderboard", {{"statistic", stat}, {"max_results", 100}}, ticket);
    for (auto& e : listed.j["entries"]) ids.push_back(e["player_id"]);
    return ids;
}

// Every player's rank and every window around it agree with the listed board.
void expectRanksMatchTheBoard(Server& s, const std::string& stat, const std::string& ticket) {
    // Takes the listed board as the truth and asks for each of its players one by one, so rank and
    // around are held against a result reached by another call.
    auto board = wholeBoard(s, stat, ticket);
    const auto n = static_cast<int64_t>(board.size());
    for (int64_t pos = 0; pos < n; ++pos) {
        const std::string& id = board[static_cast<std::size_t>(pos)];
        auto r = s.call("/v1/leaderboard/rank", {{"statistic", stat}, {"player_id", id}}, ticket);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.j["position"], pos) << id;
        // A window of 1 is the player alone, 4 splits unevenly with one entry above and two below,
        // and 5 has two on either side.
        for (int64_t max : {1, 4, 5}) {
            auto a = s.call("/v1/leaderboard/around", {{"statistic", stat}, {"player_id", id}, {"max_results", max}},
                            ticket);
            ASSERT_EQ(a.status, 200) << a.body;
            // The window puts (max - 1) / 2 entries above the player and is then shifted to stay
            // on the board. With n = 13 and max = 4, position 6 starts at 5, position 0 gives -1
            // and starts at 0, and position 12 gives 11 but starts at 9, so that four entries
            // still fit. The inner maximum covers a board shorter than the window, which starts at
            // 0.
            int64_t start = std::clamp<int64_t>(pos - (max - 1) / 2, 0, std::max<int64_t>(0, n - max));
            auto& e = a.j["entries"];
            ASSERT_EQ(static_cast<int64_t>(e.size()), std::min(max, n)) << id << " " << max;
            for (std::size_t k = 0; k < e.size(); ++k) {
                EXPECT_EQ(e[k]["position"], start + static_cast<int64_t>(k)) << id << " " << max;
                EXPECT_EQ(e[k]["player_id"], board[static_cast<std::size_t>(start) + k]) << id << " " << max;
            }
        }
    }
}

} // namespace

TEST_F(Srv, RankAndTheEntriesAroundAPlayer) {
    // With "last" a later value can take a player down as well as up. Under the default, which
    // keeps the highest, the move from 300 to 40 below would change nothing.
    ASSERT_EQ(server->cli({"set-aggregation", server->title, "Level", "last"}).exitCode, 0);
    // Ties, negative values, and values on both sides of the bucket edges (255/256, 65535/65536, 2^24).
    const int64_t values[] = {300, 50, 50, 70, -5, 50, 1 << 24, 255, 256, -300, 50, 65536, 65535};
    std::vector<std::string> ids, tickets;
    for (std::size_t i = 0; i < std::size(values); ++i) {
        auto [id, t] = server->registerPlayer("rk" + std::to_string(i) + "@example.com", "secret1",
                                              "rank" + std::to_string(i), i == 2 ? "" : "Ranked " + std::to_string(i));
        ids.push_back(id);
        tickets.push_back(t);
    }
    auto put = [&](std::size_t player, int64_t v) {
        server->call("/v1/statistics/update", {{"statistics", {{{"name", "Level"}, {"value", v}}}}}, tickets[player]);
    };
    for (std::size_t i = 0; i < std::size(values); ++i) put(i, values[i]);
    // These moves come before the comparison, so that it covers entries that have changed places
    // and not only first submissions.
    put(0, 40);      // down across a bucket edge
    put(9, 1 << 24); // up across every level, tied behind player 6
    put(1, 70);      // leaves the 50s for a tie at 70
    const std::string& t = tickets[3];
    expectRanksMatchTheBoard(*server, "Level", t);

    // The caller by default; display names as on the board.
    auto mine = server->call("/v1/leaderboard/rank", {{"statistic", "Level"}}, tickets[6]);
    // Player 6 reached the top value first, so it is at position 0. Player 9 got the same value
    // later by moving up and follows at position 1.
    EXPECT_EQ(mine.j, (json{{"statistic", "Level"}, {"player_id", ids[6]}, {"position", 0}, {"value", 1 << 24}}));
    auto around = server->call("/v1/leaderboard/around", {{"statistic", "Level"}, {"max_results", 3}}, tickets[6]);
    EXPECT_EQ(around.j["entries"][0]["display_name"], "Ranked 6");
    EXPECT_EQ(around.j["entries"][1]["player_id"], ids[9]);

    // No entry: no position, no entries.
    auto [newcomer, nt] = server->registerPlayer("rk-new@example.com", "secret1", "newcomer");
    // Three ways of having no entry: a caller who never sent a value, a player id without one, and
    // a statistic nobody has. None is an error; the rank answer leaves position out and the list
    // around is empty.
    for (const json& who : {json{{"statistic", "Level"}}, json{{"statistic", "Level"}, {"player_id", "0123456789ABCDEF"}},
                            json{{"statistic", "Nothing"}, {"player_id", ids[0]}}}) {
        auto r = server->call("/v1/leaderboard/rank", who, nt);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_FALSE(r.j.contains("position")) << r.body;
        EXPECT_EQ(server->call("/v1/leaderboard/around", who, nt).j["entries"], json::array()) << who;
    }
    EXPECT_EQ(server->call("/v1/leaderboard/around", {{"statistic", "Level"}, {"max_results", 0}}, t).j["entries"],
              json::array());
    // A window larger than the board returns the board once, without padding or repeats. The
    // newcomer has no entry and so does not add to the count.
    EXPECT_EQ(server->call("/v1/leaderboard/around", {{"statistic", "Level"}, {"max_results", 1000}}, t).j["entries"].size(),
              std::size(values));
    // A player id that is not text, a negative count and a missing statistic are refused, whereas
    // the count of zero above is a valid request for nothing.
    for (const json& bad : {json{{"statistic", "Level"}, {"player_id", 7}}, json{{"statistic", "Level"}, {"max_results", -1}},
                            json{{"player_id", ids[0]}}})
        EXPECT_EQ(server->call("/v1/leaderboard/around", bad, t).name(), "InvalidRequest") << bad;
    EXPECT_EQ(server->call("/v1/leaderboard/rank", {{"statistic", "Level"}}).status, 401);
}

// The session is read with the board: its title's board only, and a ticket that is unknown or
// expired still refuses the call, before anything in its body.
TEST_F(Srv, RankAndAroundOnlyForALiveSessionOnItsOwnTitle) {
    ASSERT_EQ(server->cli({"add-title", "1A2B3"}).exitCode, 0);
    auto [id, t] = server->registerPlayer("ses@example.com", "secret1", "sessions");
    // The same player logs in to a second title, and the score goes in with the first title's
    // ticket only. Equal calls with the two tickets therefore differ only in the title the session
    // belongs to, and the second finds no entry.
    auto other = server->call("/v1/login", {{"email", "ses@example.com"}, {"password", "secret1"}, {"title_id", "1A2B3"}});
    ASSERT_EQ(other.status, 200) << other.body;
    std::string otherTicket = other.j["session_ticket"];
    server->call("/v1/statistics/update", {{"statistics", {{{"name", "Score"}, {"value", 9}}}}}, t);
    const json mine{{"statistic", "Score"}, {"max_results", 3}};
    EXPECT_EQ(server->call("/v1/leaderboard/rank", mine, t).j["position"], 0);
    EXPECT_FALSE(server->call("/v1/leaderboard/rank", mine, otherTicket).j.contains("position"));
    EXPECT_EQ(server->call("/v1/leaderboard/around", mine, t).j["entries"].size(), 1u);
    EXPECT_EQ(server->call("/v1/leaderboard/around", mine, otherTicket).j["entries"], json::array());
    // An empty player id is nobody, not the caller.
    EXPECT_FALSE(server->call("/v1/leaderboard/rank", {{"statistic", "Score"}, {"player_id", ""}}, t).j.contains("position"));

    const std::string forged = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    for (const char* path : {"/v1/leaderboard/rank", "/v1/leaderboard/around"}) {
        EXPECT_EQ(server->call(path, mine, forged).name(), "NotAuthenticated") << path;
        EXPECT_EQ(server->call(path, {{"statistic", 7}}, forged).name(), "NotAuthenticated") << path;
        // The same bad body with a live ticket: this error is the one that the forged ticket kept
        // from showing in the line above.
        EXPECT_EQ(server->call(path, {{"statistic", 7}}, t).name(), "InvalidRequest") << path;
    }
    server->advanceClock(25LL * 3600 * 1000);
    for (const char* path : {"/v1/leaderboard/rank", "/v1/leaderboard/around"}) {
        auto expired = server->call(path, mine, t);
        EXPECT_EQ(expired.status, 401) << path;
        EXPECT_EQ(expired.name(), "SessionExpired") << path;
    }
}

namespace {

// The players of a board's top entries, in order, with their shown names.
std::vector<std::string> topOfTheBoard(Server& s, const std::string& stat, const std::string& ticket, int count = 20) {
    // Each entry becomes one text such as "ID=10 First", so a single comparison covers order,
    // value and name. An entry without a display name ends in a space.
    std::vector<std::string> shown;
    auto r = s.call("/v1/leaderboard", {{"statistic", stat}, {"max_results", count}}, ticket);
    for (auto& e : r.j["entries"])
        shown.push_back(e["player_id"].get<std::string>() + "=" + std::to_string(e["value"].get<int64_t>()) + " " +
                        e.value("display_name", ""));
    return shown;
}

// Every change a board can show (a new entry, a value moving an entry, a new display name)
// appears in the next top twenty asked of any of the servers, whichever of them took the write.
void expectTheTopFollowsEveryWrite(Server& writer, Server& reader) {
    // Writes go to one server and reads to the other, which may be the same object or a second
    // process on the same database. A read follows each write at once with no wait between them,
    // so a board kept from an earlier read would show up as a difference.
    auto [a, ta] = writer.registerPlayer("top-a@example.com", "secret1", "topa", "First");
    auto [b, tb] = writer.registerPlayer("top-b@example.com", "secret1", "topb", "Second");
    auto put = [&](const std::string& ticket, int64_t v) {
        ASSERT_EQ(writer.call("/v1/statistics/update", {{"statistics", {{{"name", "Top"}, {"value", v}}}}}, ticket).status, 200);
    };
    // Read while the board is still empty, so that an empty result, too, must not be served again
    // once the first value is in.
    EXPECT_TRUE(topOfTheBoard(reader, "Top", tb).empty());
    put(ta, 10);
    EXPECT_EQ(topOfTheBoard(reader, "Top", tb), (std::vector<std::string>{a + "=10 First"}));
    put(tb, 5);
    EXPECT_EQ(topOfTheBoard(reader, "Top", tb), (std::vector<std::string>{a + "=10 First", b + "=5 Second"}));
    put(tb, 20);
    EXPECT_EQ(topOfTheBoard(reader, "Top", ta), (std::vector<std::string>{b + "=20 Second", a + "=10 First"}));
    EXPECT_EQ(topOfTheBoard(reader, "Top", ta, 1), (std::vector<std::string>{b + "=20 Second"}));
    ASSERT_EQ(writer.call("/v1/account/display-name", {{"display_name", "Renamed"}}, ta).status, 200);
    EXPECT_EQ(topOfTheBoard(reader, "Top", ta), (std::vector<std::string>{b + "=20 Second", a + "=10 Renamed"}));
    put(ta, 3); // "highest kept": no change, the same board
    EXPECT_EQ(topOfTheBoard(reader, "Top", tb), (std::vector<std::string>{b + "=20 Second", a + "=10 Renamed"}));
}

} // namespace

TEST_F(Srv, TheTopOfABoardFollowsEveryWrite) {
    expectTheTopFollowsEveryWrite(*server, *server);
    // Past the rows kept between calls, pages come from the store as they are.
    ASSERT_EQ(server->cli({"seed-leaderboard", server->title, "Deep", "150"}).exitCode, 0);
    auto [id, t] = server->registerPlayer("deep@example.com", "secret1", "deep");
    // Of the 150 seeded positions one page covers 90 to 109 and the other 90 to 99. The ten they
    // share have to be the same entries, position, value and name alike, however each page was
    // fetched.
    auto across = server->call("/v1/leaderboard", {{"statistic", "Deep"}, {"start_position", 90}, {"max_results", 20}}, t);
    auto kept = server->call("/v1/leaderboard", {{"statistic", "Deep"}, {"start_position", 90}, {"max_results", 10}}, t);
    ASSERT_EQ(across.j["entries"].size(), 20u);
    EXPECT_EQ(across.j["entries"][19]["position"], 109);
    ASSERT_EQ(kept.j["entries"].size(), 10u);
    for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(kept.j["entries"][k], across.j["entries"][k]) << k;
}

TEST(ServerInstances, TheTopOfABoardFollowsWritesToTheOtherServer) {
    if (!usePostgres()) GTEST_SKIP() << "SQLite serves from one process";
    Server a;
    a.start();
    // Runs on the database and settings of the first server, which therefore has to exist and be
    // set up before this one is made.
    Server b{SameStoreAs{a}};
    b.start();
    expectTheTopFollowsEveryWrite(a, b);
}

// Goes through a seeded board page by page and asks for the rank of each listed player, so that
// ranks are also checked for rows written by the command line and not by the update call.
TEST_F(Srv, RanksOfASeededBoard) {
    ASSERT_EQ(server->cli({"seed-leaderboard", server->title, "Seeded", "300"}).exitCode, 0);
    auto [id, t] = server->registerPlayer("seeded@example.com", "secret1", "seeded");
    server->call("/v1/statistics/update", {{"statistics", {{{"name", "Seeded"}, {"value", 500000}}}}}, t);
    // The 300 seeded rows and the caller's own make 301, so the page from 300 holds the last entry
    // alone.
    for (int64_t start : {0, 100, 200, 300}) {
        auto page = server->call("/v1/leaderboard", {{"statistic", "Seeded"}, {"start_position", start}, {"max_results", 100}}, t);
        for (auto& e : page.j["entries"]) {
            auto r = server->call("/v1/leaderboard/rank", {{"statistic", "Seeded"}, {"player_id", e["player_id"]}}, t);
            EXPECT_EQ(r.j["position"], e["position"]) << e;
            EXPECT_EQ(r.j["value"], e["value"]) << e;
        }
    }
}

// ------------------------------------------------------------ bad input

TEST_F(Srv, MalformedInput) {
    auto [id, t] = server->registerPlayer("bad@example.com", "secret1", "badinput");
    // Sends the body exactly as written, whether or not it is JSON, which call() with its json
    // parameter could not do. The ticket is live, so no refusal below is about the session.
    auto post = [&](const std::string& path, const std::string& body) {
        return server->raw("POST", path, body, {"Content-Type: application/json", "Authorization: Bearer " + t});
    };
    EXPECT_EQ(post("/v1/login", "{not json").code(), 1000);
    EXPECT_EQ(post("/v1/login", "[1,2]").code(), 1000);
    EXPECT_EQ(post("/v1/login", "{\"email\": 5, \"password\": \"x\"}").code(), 1000);
    EXPECT_EQ(post("/v1/login", "{\"email\": \"a@b.com\"}").code(), 1000);
    // 1e400 follows JSON's grammar but is larger than a double can hold. It has to end in the
    // ordinary bad-request answer like any other unusable body.
    auto huge = post("/v1/login", "{\"email\": 1e400}");
    EXPECT_EQ(huge.status, 400);
    EXPECT_EQ(huge.code(), 1000);
    // The byte 0xFF never occurs in valid UTF-8, so this text is refused before the address in it
    // is judged.
    EXPECT_EQ(post("/v1/login", std::string("{\"email\": \"a\xff@b.com\", \"password\": \"secret1\"}")).code(), 1000);
    EXPECT_EQ(post("/v1/leaderboard", "{\"statistic\": \"S\", \"max_results\": 1.5}").code(), 1000);
    // The doubled backslash puts the JSON escape for a control character into the body, so the
    // character itself appears only once the server has parsed it. The check therefore has to look
    // at the decoded text.
    EXPECT_EQ(post("/v1/account/display-name", "{\"display_name\": \"bad\\u0007name\"}").code(), 1000);
    EXPECT_EQ(post("/v1/account/display-name", "{\"display_name\": null}").code(), 1000);
    EXPECT_EQ(post("/v1/nothing", "{}").status, 404);
    EXPECT_EQ(server->raw("GET", "/v1/login", "").status, 405);
    // Oversized body: 413; oversized headers: 431.
    auto big = post("/v1/login", "{\"email\": \"" + std::string(70000, 'a') + "\"}");
    // The limit on bodies lies between the 70000 characters refused here and the 60000 further
    // down, which are read in full.
    EXPECT_EQ(big.status, 413);
    auto hdr = server->raw("GET", "/healthz", "", {"X-Big: " + std::string(9000, 'h')});
    EXPECT_EQ(hdr.status, 431);
    // A body just under the limit is read (and refused for its content only).
    auto under = post("/v1/login", "{\"email\": \"" + std::string(60000, 'a') + "\", \"password\": \"secret1\"}");
    EXPECT_EQ(under.code(), 1142);
    // Garbage on the wire.
    RawSocket s(server->port);
    s.send("NOT HTTP AT ALL\r\n\r\n");
    EXPECT_NE(s.readAll(2000).find("400"), std::string::npos);
    // After all the refused requests the server still answers an ordinary one.
    EXPECT_EQ(server->raw("GET", "/healthz", "").status, 200);
}

TEST_F(Srv, SqlMetacharactersRoundTrip) {
    // A quote, a comment sign, the wildcards % and _ and a backslash: what SQL put together from
    // text would take as syntax. At 14 characters the name is within the limit of 20, so it has to
    // be accepted and come back unchanged.
    const std::string nasty = "o'; DROP--\"%_\\";
    const std::string display = "Rob'); DELETE accounts;--";
    auto r = server->call("/v1/register", {{"email", "sql@example.com"}, {"password", "p'; --\"\\x"},
                                           {"username", nasty}, {"display_name", display}});
    ASSERT_EQ(r.status, 200) << r.body;
    std::string t = server->login("sql@example.com", "p'; --\"\\x");
    auto info = server->call("/v1/account/info", json::object(), t);
    EXPECT_EQ(info.j["username"], nasty);
    EXPECT_EQ(info.j["display_name"], display);
    const std::string stat = "Stat' OR '1'='1";
    auto up = server->call("/v1/statistics/update", {{"statistics", {{{"name", stat}, {"value", 7}}}}}, t);
    ASSERT_EQ(up.status, 200) << up.body;
    auto lb = server->call("/v1/leaderboard", {{"statistic", stat}}, t);
    ASSERT_EQ(lb.j["entries"].size(), 1u);
    EXPECT_EQ(lb.j["entries"][0]["display_name"], display);
    // "Stat" alone is another statistic without entries, which shows that the long name was stored
    // and looked up whole and not cut at its quote.
    EXPECT_EQ(server->call("/v1/leaderboard", {{"statistic", "Stat"}}, t).j["entries"].size(), 0u);
    // The check for taken names has to find this one as well, special characters included, and
    // answer 1009.
    EXPECT_EQ(server->call("/v1/register", {{"email", "sql2@example.com"}, {"password", "secret1"},
                                            {"username", nasty}}).code(), 1009);
}

// ------------------------------------------------------------ own-server log-in

TEST_F(Srv, OwnServerLogin) {
    // The token holds '+', '/' and '=', which have a meaning of their own in form data, so it
    // matches only if escaping and decoding agree on both ends.
    auto add = server->cli({"add-app", "corvalis-test", "tok+en/with=chars"});
    ASSERT_EQ(add.exitCode, 0) << add.output;
    auto [id, t] = server->registerPlayer("own@example.com", "secret1", "ownlogin", "Own Player");
    const std::string token = "tok+en/with=chars";
    // The application is known and the password right, but the player has not been allowed in it
    // yet, which is 10003. After the allow command the very same call gives 200 with the player's
    // id and name.
    auto a = ownLogin(*server, "corvalis-test", token, "own@example.com", "secret1");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.code, "10003");
    ASSERT_EQ(server->cli({"allow", "corvalis-test", "own@example.com"}).exitCode, 0);
    a = ownLogin(*server, "corvalis-test", token, "own@example.com", "secret1");
    EXPECT_EQ(a.code, "200");
    EXPECT_EQ(a.uid, id);
    EXPECT_EQ(a.name, "Own Player");
    // A wrong password and an unknown account share 10001, and an unknown application and a wrong
    // token share 10002, so the code does not say which of the two it was.
    EXPECT_EQ(ownLogin(*server, "corvalis-test", token, "own@example.com", "wrong!").code, "10001");
    EXPECT_EQ(ownLogin(*server, "corvalis-test", token, "nobody@example.com", "secret1").code, "10001");
    EXPECT_EQ(ownLogin(*server, "unknown-app", token, "own@example.com", "secret1").code, "10002");
    EXPECT_EQ(ownLogin(*server, "corvalis-test", "other-token", "own@example.com", "secret1").code, "10002");
    // An empty token: every member empty (the client falls to "unknown").
    auto empty = ownLogin(*server, "corvalis-test", "", "own@example.com", "secret1");
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.code, "");
    // Equal texts give equal cipher texts (fixed IV): the code member of two 10001 answers.
    auto r1 = server->raw("POST", "/login/encrypted/", "appid=x&apptoken=t&email=&password=", {});
    EXPECT_EQ(r1.status, 200);
    // No application has the token "t", yet the refusal can be read with it: the answer is
    // encrypted with the token that came in the form.
    EXPECT_EQ(phpDecrypt(r1.j.value("code", ""), "t"), "10002");
    // A body without the expected fields is refused with HTTP status 400, unlike the refusals
    // above, which arrive with status 200 and an encrypted code.
    EXPECT_EQ(server->raw("POST", "/login/encrypted/", "nonsense", {}).status, 400);
}

// Whatever is wrong with the credentials, the answer has to be the same in status, body and amount
// of hashing. Bodies can be compared byte for byte because equal texts encrypt to equal cipher
// texts under one token.
TEST_F(Srv, OwnLoginCredentialFailuresAreAlike) {
    ASSERT_EQ(server->cli({"add-app", "corvalis-test", "app-token"}).exitCode, 0);
    server->registerPlayer("alike@example.com", "secret1", "alike");
    ASSERT_EQ(server->cli({"allow", "corvalis-test", "alike@example.com"}).exitCode, 0);
    const std::string token = "app-token";
    // Takes address and password already encrypted, unlike ownLogin, so that the cases can pass
    // damaged cipher text.
    auto post = [&](const std::string& email, const std::string& password) {
        std::string form = "appid=" + formEscape(phpEncrypt("corvalis-test", token)) + "&apptoken=" + token +
                           "&email=" + formEscape(email) + "&password=" + formEscape(password);
        return server->raw("POST", "/login/encrypted/", form, {"Content-Type: application/x-www-form-urlencoded"});
    };
    const std::string good = phpEncrypt("alike@example.com", token);
    auto wrong = post(good, phpEncrypt("wrong!", token));
    ASSERT_EQ(phpDecrypt(wrong.j.value("code", ""), token), "10001");
    struct Case {
        const char* what;
        std::string email, password;
    };
    // The order matters, because the failures add up to a lock. The reference call above is the
    // first for the account, the bad Base64 the second, and the three wrong passwords the third to
    // fifth; the last case then meets the lock with the right password. The first two cases name
    // no usable account and so do not count for it. Adding or removing a case shifts the lock.
    const Case cases[] = {
        {"unknown account", phpEncrypt("nobody@example.com", token), phpEncrypt("secret1", token)},
        {"bad padding in the e-mail", b64(std::string(16, 'x')), phpEncrypt("secret1", token)},
        {"bad Base64 in the password", good, "!!not base64!!"},
        {"wrong password", good, phpEncrypt("wrong again", token)},
        {"wrong password", good, phpEncrypt("wrong again", token)},
        {"wrong password (the fifth for the account: locks it)", good, phpEncrypt("wrong again", token)},
        {"locked, right password", good, phpEncrypt("secret1", token)},
    };
    for (const auto& c : cases) {
        int64_t before = hashesRun(*server);
        auto r = post(c.email, c.password);
        EXPECT_EQ(r.status, 200) << c.what;
        EXPECT_EQ(r.body, wrong.body) << c.what;
        // Exactly one hash, even where there is no account, no readable password or a lock already
        // in place, so the work done is the same in every case.
        EXPECT_EQ(hashesRun(*server) - before, 1) << c.what;
    }
}

// ------------------------------------------------------------ transport and operation

TEST_F(Srv, SlowAndIdleClientsDoNotStarveOthers) {
    // Twenty connections stop in the middle of their headers and one more never sends anything.
    // Ordinary requests are timed while all of them are open.
    std::vector<std::unique_ptr<RawSocket>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<RawSocket>(server->port));
        slow.back()->send("POST /v1/login HTTP/1.1\r\nHost: x\r\n"); // and never more
    }
    RawSocket idle(server->port);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(server->raw("GET", "/healthz", "").status, 200);
    // The ten requests must be done within the read time-out, so they cannot have succeeded merely
    // because the slow connections had been dropped by then.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    // The read time-out (2 s) closes the slow ones and the one that never asked anything.
    EXPECT_TRUE(slow[0]->closedWithin(4000));
    EXPECT_TRUE(idle.closedWithin(4000));
}

TEST(ServerConnections, OneAddressCannotHoldEveryConnection) {
    if (usePostgres()) GTEST_SKIP() << "transport: tested once, on SQLite";
    // The idle time-out of 60 seconds is far longer than any wait in this test. A connection
    // closed within seconds was therefore closed by the read time-out of one second or by the cap
    // of three.
    Server s(std::map<std::string, std::string>{{"server.max_connections_per_address", "3"},
                                                {"server.read_timeout_ms", "1000"},
                                                {"server.idle_timeout_ms", "60000"}});
    s.start();
    // A connection that never finishes a first request gets the read time-out, not the idle one.
    auto silent = std::make_unique<RawSocket>(s.port);
    EXPECT_TRUE(silent->closedWithin(5000));
    // Closes this end as well, so that the connection cannot take up one of the three places
    // counted below.
    silent.reset();
    // Once it has asked something, a kept-alive connection may idle.
    RawSocket kept(s.port);
    kept.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(kept.readAll(500).find("200 OK"), std::string::npos);
    // The wait is longer than the read time-out of one second, so a connection still held to that
    // limit would be closed here.
    EXPECT_FALSE(kept.closedWithin(1500));
    // Three from one address are held; a fourth is closed at once.
    auto second = std::make_unique<RawSocket>(s.port);
    RawSocket third(s.port);
    RawSocket fourth(s.port);
    EXPECT_TRUE(fourth.closedWithin(1000));
    // Gives up one of the three places. The server notices the closed connection in its own time,
    // so the loop asks up to 40 times at 50 ms, about two seconds.
    second.reset();
    HttpResult h;
    for (int i = 0; i < 40 && h.status != 200; ++i) {
        h = s.raw("GET", "/healthz", "");
        if (h.status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(h.status, 200);
}

// The cap has to leave room for the files the server needs besides its connections: of 300
// descriptors 64 are reserved, which leaves 236. The server lowers the setting by itself, says so
// on standard error and goes on to serve.
TEST(ServerConnections, TheConnectionCapFitsTheFileLimit) {
    if (usePostgres()) GTEST_SKIP() << "transport: tested once, on SQLite";
    Server s;
    Server::StartOptions options;
    options.fileLimit = 300;
    s.start(options);
    EXPECT_NE(s.stderrText().find("max_connections lowered to 236 by the file limit (300 descriptors, 64 reserved)"),
              std::string::npos)
        << s.stderrText();
    EXPECT_EQ(s.raw("GET", "/healthz", "").status, 200);
}

TEST(ServerConnections, RunningOutOfFilesBacksOffAndSaysSoOnce) {
    if (usePostgres()) GTEST_SKIP() << "transport: tested once, on SQLite";
    // No descriptors reserved: the connections themselves exhaust the file limit.
    Server s(std::map<std::string, std::string>{{"server.reserved_files", "0"},
                                                {"server.max_connections_per_address", "1000"}});
    Server::StartOptions options;
    // The 80 connections opened below cannot all be accepted with 64 descriptors, so accept is
    // sure to fail. The cap of 1000 per address keeps the server from turning the connections away
    // for another reason first.
    options.fileLimit = 64;
    s.start(options);
    // One request first: the sanitizers' type checks need a pipe the first time they meet a
    // type, which they cannot have while every descriptor is taken.
    ASSERT_EQ(s.raw("GET", "/healthz", "").status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        // The block ends the flood: after a second at the limit the vector goes out of scope and
        // all its sockets close, which gives the server its descriptors back.
        std::vector<std::unique_ptr<RawSocket>> flood;
        for (int i = 0; i < 80; ++i) flood.push_back(std::make_unique<RawSocket>(s.port));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    HttpResult h;
    // Getting the descriptors back takes the server a moment, so the request is repeated up to 60
    // times at 100 ms.
    for (int i = 0; i < 60 && h.status != 200; ++i) {
        h = s.raw("GET", "/healthz", "");
        if (h.status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(h.status, 200) << s.stderrText();
    // Re-arming at once would fail thousands of times a second.
    auto failures = s.counters().value("accept_failures", int64_t{-1});
    EXPECT_GE(failures, 1);
    // The limit was held for about a second, so at most 40 failures means that the tries were some
    // 25 ms apart on average or more.
    EXPECT_LE(failures, 40);
    std::string err = s.stderrText();
    auto first = err.find("accept failed");
    ASSERT_NE(first, std::string::npos) << err;
    // The search goes on one character after the first hit, so any second message would be found:
    // many failures, one line about them.
    EXPECT_EQ(err.find("accept failed", first + 1), std::string::npos) << err;
}

// The access log goes to standard output, here a small pipe that nobody reads after the start
// line, through a queue of four lines. Once both are full the server has to drop lines and count
// them rather than let a request wait for the reader.
TEST(ServerAccessLog, AReaderThatStopsDrainingFreezesNoRequest) {
    if (usePostgres()) GTEST_SKIP() << "transport: tested once, on SQLite";
    Server s(std::map<std::string, std::string>{{"server.access_log", "\"-\""},
                                                {"server.access_log_queue", "4"}});
    Server::StartOptions options;
    options.stdoutToPipe = true;
    s.start(options);
    // A 4 KiB pipe holds some 40 lines; nobody reads it.
    for (int i = 0; i < 150; ++i) ASSERT_EQ(s.raw("GET", "/healthz", "").status, 200) << i;
    // 150 requests face room for some 40 lines in the pipe and four in the queue, so some lines
    // must have been dropped.
    EXPECT_GT(s.counters().value("access_log_dropped", int64_t{0}), 0);
    // The pipe is still full at this point, so a stop that waited for the log to drain would hang.
    // The server has to exit with 0 and report the dropped lines on standard error.
    EXPECT_EQ(s.stop(), 0);
    EXPECT_NE(s.stderrText().find("access log lines dropped"), std::string::npos);
}

TEST_F(Srv, ExpectContinueAndKeepAlive) {
    RawSocket s(server->port);
    std::string body = R"({"statistic":"x"})";
    // Two requests in one write: the second is already waiting when the first is answered, and
    // both answers have to come over the same connection.
    s.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\nGET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string got = s.readAll(1000);
    std::size_t n = 0;
    // The step at the end of the loop moves past the hit just counted; without it the search would
    // find the same answer for ever.
    for (std::size_t p = 0; (p = got.find("HTTP/1.1 200", p)) != std::string::npos; ++p) ++n;
    EXPECT_EQ(n, 2u);
    RawSocket c(server->port);
    // Only the headers are sent. A client that expects 100 Continue holds its body back until told
    // to go on, so the interim answer must not wait for the two bytes.
    c.send("POST /v1/login HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n");
    EXPECT_NE(c.readAll(500).find("100 Continue"), std::string::npos);
    // HEAD: the GET answer's length, no body; the next answer follows at once.
    RawSocket h(server->port);
    h.send("HEAD /healthz HTTP/1.1\r\nHost: x\r\n\r\nGET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string both = h.readAll(1000);
    // rfind with position 0 can match only at the very start, so this checks what the text begins
    // with.
    EXPECT_EQ(both.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << both;
    auto second = both.find("HTTP/1.1 200 OK", 1);
    ASSERT_NE(second, std::string::npos) << both;
    // Everything before "second" is the answer to HEAD. It announces the 15 bytes of
    // {"status":"ok"} but carries none of them; a stray body would also push the next answer out
    // of step.
    EXPECT_EQ(both.substr(0, second).find("{\"status\""), std::string::npos) << both;
    EXPECT_NE(both.substr(0, second).find("Content-Length: 15"), std::string::npos) << both;
    EXPECT_NE(both.find("{\"status\":\"ok\"}", second), std::string::npos) << both;
}

// Two connections are open when the stop comes: one that has sent ten bytes of its body and one
// that has sent nothing. The first must still get its full answer, marked as the last on the
// connection, and the second must be closed without waiting for it.
TEST_F(Srv, GracefulShutdownFinishesRequestsInFlight) {
    server->registerPlayer("gs@example.com", "secret1", "graceful");
    std::string body = R"({"email":"gs@example.com","password":"secret1"})";
    RawSocket s(server->port);
    // Half a request is in flight when SIGTERM comes; the rest follows after it.
    s.send("POST /v1/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 10));
    RawSocket idle(server->port);
    // Time for the server to accept both connections and read the first half, so that the request
    // really is in flight when the signal comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    int status = -1;
    // stop() returns the exit status and so waits for the process to end. It runs in a thread of
    // its own because the server cannot finish until this thread has sent the rest of the body.
    std::thread stopper([&] { status = server->stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(idle.closedWithin(2000)); // idle connections are closed at once
    s.send(body.substr(10));
    std::string answer = s.readAll(5000);
    stopper.join();
    EXPECT_NE(answer.find("HTTP/1.1 200"), std::string::npos) << answer;
    EXPECT_NE(answer.find("session_ticket"), std::string::npos);
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    EXPECT_EQ(status, 0);
    // Both connections open at the signal count: the idle one and the one that finished.
    EXPECT_NE(readFile(server->dir() / "stdout.log").find("corvalis-server: drained 2 connections, stopped"),
              std::string::npos);
}

// Thirty passes make a log-in take so long that a second request and then the stop arrive while it
// is still hashing.
class SlowHashes : public Srv {
    std::map<std::string, std::string> overrides() override { return {{"accounts.argon2_passes", "30"}}; }
};

// Both requests are on one connection and complete before the signal. The server has to answer the
// second as well and not close as soon as the log-in is done.
TEST_F(SlowHashes, ADrainAnswersTheRequestThatHasArrivedBeforeClosing) {
    server->registerPlayer("drain@example.com", "secret1", "drainer");
    std::string body = R"({"email":"drain@example.com","password":"secret1"})";
    RawSocket s(server->port);
    s.send("POST /v1/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Sent while the log-in is hashing; it is in by the time the stop comes.
    s.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    int status = -1;
    std::thread stopper([&] { status = server->stop(); });
    std::string answers = s.readAll(10000);
    stopper.join();
    auto health = answers.find("{\"status\":\"ok\"}");
    EXPECT_NE(answers.find("session_ticket"), std::string::npos) << answers;
    ASSERT_NE(health, std::string::npos) << answers;
    // Searches backwards from the health answer's body, since a header stands before the body it
    // belongs to.
    EXPECT_NE(answers.rfind("Connection: close", health), std::string::npos) << answers;
    EXPECT_EQ(status, 0);
}

// Leaves 300 ms for a drain, so that a request which never completes is cut off quickly.
class ShortGrace : public Srv {
    std::map<std::string, std::string> overrides() override { return {{"server.shutdown_grace_ms", "300"}}; }
};

// The request announces 40 bytes and sends four, so it cannot finish. After the grace time the
// server closes it, counts it as still busy and not as drained, and exits with 0 all the same.
TEST_F(ShortGrace, ShutdownSaysWhatTheGraceTimeCutOff) {
    RawSocket slow(server->port);
    slow.send(
        "POST /v1/login HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n{\"em"); // the rest never comes
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(server->stop(), 0);
    EXPECT_NE(readFile(server->dir() / "stdout.log")
                  .find("corvalis-server: drained 0 connections, closed 1 still busy after 300 ms, stopped"),
              std::string::npos)
        << readFile(server->dir() / "stdout.log");
}

// Four threads log in and four ask for the health page without pause, while eight connections stay
// open after one request. Calls that fail once the server is going down are expected and not
// checked; only the exit status counts.
TEST_F(Srv, ShutdownUnderLoadExitsCleanly) {
    auto [id, t] = server->registerPlayer("load@example.com", "secret1", "loader");
    std::atomic<bool> stop{false};
    std::vector<std::thread> th;
    for (int i = 0; i < 8; ++i)
        th.emplace_back([&, i] {
            while (!stop) {
                if (i % 2) server->call("/v1/login", {{"email", "load@example.com"}, {"password", "secret1"}});
                else server->raw("GET", "/healthz", "");
            }
        });
    std::vector<std::unique_ptr<RawSocket>> idle;
    for (int i = 0; i < 8; ++i) {
        idle.push_back(std::make_unique<RawSocket>(server->port));
        idle.back()->send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    int status = server->stop();
    // Set only after the server has ended, so that the load lasts through the whole shutdown.
    stop = true;
    for (auto& x : th) x.join();
    EXPECT_EQ(status, 0);
}

// Sends a password, an address and a ticket, the ticket in a header and in a URL, and then looks
// for each of them in the log.
TEST_F(Srv, AccessLogHoldsNoSecrets) {
    auto [id, t] = server->registerPlayer("log@example.com", "secret-pass", "logger");
    server->call("/v1/account/info", json::object(), t);
    // A ticket in the query string: the log has to leave it out there too, not only in the
    // headers.
    server->raw("GET", "/healthz?ticket=" + t, "");
    server->stop();
    std::ifstream f(server->dir() / "access.log");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Shows that the log was written and read. Without it the checks for missing texts would also
    // pass on an empty file.
    EXPECT_NE(all.find("/v1/register"), std::string::npos);
    EXPECT_EQ(all.find(t), std::string::npos);
    EXPECT_EQ(all.find("secret-pass"), std::string::npos);
    EXPECT_EQ(all.find("log@example.com"), std::string::npos);
}

// Each of four writers sends 1, 2, 3 and so on to a statistic that keeps the highest value, and
// notes a value only after the server has confirmed it. After a SIGKILL and a restart the stored
// value must not be below the noted one.
TEST_F(Srv, KillNineLosesNoAcknowledgedWrite) {
    std::vector<std::string> tickets;
    for (int i = 0; i < 4; ++i)
        tickets.push_back(server->registerPlayer("k" + std::to_string(i) + "@example.com", "secret1",
                                                 "killer" + std::to_string(i)).second);
    std::vector<std::atomic<int64_t>> acked(4);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i)
        writers.emplace_back([&, i] {
            for (int64_t v = 1; !stop && v < 100000; ++v) {
                auto r = server->call("/v1/statistics/update", {{"statistics", {{{"name", "K"}, {"value", v}}}}},
                                      tickets[static_cast<std::size_t>(i)]);
                // The first call that fails ends the writer, which is how the threads find out
                // that the server was killed.
                if (r.status != 200) break;
                acked[static_cast<std::size_t>(i)] = v;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    server->kill9();
    stop = true;
    for (auto& w : writers) w.join();
    server->start();
    auto lb = server->call("/v1/leaderboard", {{"statistic", "K"}, {"max_results", 10}}, server->login("k0@example.com", "secret1"));
    ASSERT_EQ(lb.j["entries"].size(), 4u) << lb.body;
    for (int i = 0; i < 4; ++i) {
        std::string v = server->queryOne("SELECT s.value FROM player_statistics s JOIN accounts a ON a.id = s.account_id "
                                         "WHERE a.email_norm = 'k" + std::to_string(i) + "@example.com'");
        // At least, and not equal: the kill can fall after a value was stored and before its
        // answer arrived, which leaves the row one ahead of the last confirmed value.
        EXPECT_GE(std::stoll(v), acked[static_cast<std::size_t>(i)].load()) << i;
        // Makes sure that the writer had something confirmed before the kill; with zero the line
        // above would hold for any stored value.
        EXPECT_GT(acked[static_cast<std::size_t>(i)].load(), 0);
    }
}

// The six registrations share an address and have different user names, so only the address can
// collide. An answer that is neither a success nor 1006 is counted in neither total and makes the
// sums fail.
TEST_F(Srv, ConcurrentRegistrationsOfOneAddress) {
    std::atomic<int> ok{0}, taken{0};
    std::vector<std::thread> th;
    for (int i = 0; i < 6; ++i)
        th.emplace_back([&, i] {
            auto r = server->call("/v1/register", {{"email", "race@example.com"}, {"password", "secret1"},
                                                   {"username", "racer" + std::to_string(i)}});
            if (r.status == 200) ++ok;
            else if (r.code() == 1006) ++taken;
        });
    for (auto& t : th) t.join();
    EXPECT_EQ(ok.load(), 1);
    EXPECT_EQ(taken.load(), 5);
}

// Runs init and then serves from the folder it made, with the configuration just as generated. The
// harness's Server writes a test configuration, so this test starts and ends the process itself.
TEST(ServerTls, InitThenServeOverTls) {
    if (usePostgres()) GTEST_SKIP() << "TLS is tested once, on the SQLite build";
    TempDir dir;
    auto init = runCommand({serverBinary(), "init", "--dir", dir.path.string(), "--port", "0"});
    ASSERT_EQ(init.exitCode, 0) << init.output;
    EXPECT_NE(init.output.find("title id"), std::string::npos);
    // Serve from that folder with the generated configuration.
    pid_t pid = fork();
    // In the child: the working folder is how the server finds its configuration, and both outputs
    // go to the file that the parent reads. _exit ends a failed start without running the exit
    // handlers inherited from the test binary.
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        int out = open("out.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        std::string bin = serverBinary();
        execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int port = 0;
    // init was given port 0, so the real port is known only from the line the server prints on
    // starting. 500 tries at 20 ms allow it ten seconds.
    for (int i = 0; i < 500 && !port; ++i) {
        std::ifstream f(dir.path / "out.log");
        std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        auto p = s.find("https://127.0.0.1:");
        if (p != std::string::npos) port = std::atoi(s.c_str() + p + 18);
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(port, 0);
    // The value goes to CURLOPT_SSLVERSION, where a plain version is the lowest one allowed and a
    // MAX value combined with it sets the highest. The first call thus allows TLS 1.2 and later
    // and has to succeed; the second allows nothing above 1.1 and has to fail.
    auto get = [&](long maxTls, std::string& body) {
        CURL* c = curl_easy_init();
        std::string url = "https://127.0.0.1:" + std::to_string(port) + "/healthz";
        // The generated certificate is given to curl as its authority, so curl's usual
        // verification stays on and is part of what the test covers.
        std::string ca = (dir.path / "cert.pem").string();
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(c, CURLOPT_SSLVERSION, maxTls);
        // The unary plus turns the lambda into a plain function pointer, which a variadic call
        // such as curl_easy_setopt needs. Returning anything but s * n would make curl give up the
        // transfer.
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char* p, std::size_t s, std::size_t n, void* ud) {
            static_cast<std::string*>(ud)->append(p, s * n);
            return s * n;
        });
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
        CURLcode rc = curl_easy_perform(c);
        curl_easy_cleanup(c);
        return rc;
    };
    std::string body;
    EXPECT_EQ(get(CURL_SSLVERSION_TLSv1_2, body), CURLE_OK);
    EXPECT_NE(body.find("ok"), std::string::npos);
    std::string old;
    EXPECT_NE(get(static_cast<long>(CURL_SSLVERSION_TLSv1) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_1), old), CURLE_OK);
    kill(pid, SIGTERM);
    int status = 0;
    // The process was started with fork, so it has to be waited for here, both to read its exit
    // status and to leave no zombie.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A client that speaks plain HTTP to the TLS port gets a readable answer telling it what to use
// instead of a failed handshake. init is run only to obtain a certificate and a key; the server
// itself is the harness's with TLS switched on.
TEST(ServerTls, PlainHttpToTheTlsPortGetsA400) {
    if (usePostgres())
        GTEST_SKIP() << "TLS is tested once, on the SQLite build";
    TempDir certs;
    ASSERT_EQ(runCommand({serverBinary(), "init", "--dir", certs.path.string(), "--port", "0"}).exitCode, 0);
    Server s(std::map<std::string, std::string>{
        {"tls.enabled", "true"},
        {"tls.certificate", "\"" + (certs.path / "cert.pem").string() + "\""},
        {"tls.private_key", "\"" + (certs.path / "key.pem").string() + "\""}});
    s.start();
    std::string answer;
    {
        // The socket lives only in this block, so the connection is closed before the server is
        // stopped and its log is read.
        RawSocket plain(s.port);
        plain.send("GET /healthz?probe=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        answer = plain.readAll(3000);
    }
    EXPECT_EQ(answer.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("use an https:// address"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\"code\":1000"), std::string::npos) << answer;
    s.stop();
    // The request is logged like any other, with status and error code, and without the query
    // "?probe=1".
    EXPECT_NE(readFile(s.dir() / "access.log").find("\"GET /healthz\" 400 1000"), std::string::npos);
}

TEST(ServerConfig, PlainHttpRefusedOffLoopback) {
    TempDir dir;
    std::ofstream(dir.path / "c.toml") << "[server]\nlisten = \"0.0.0.0\"\n[tls]\nenabled = false\n";
    auto r = runCommand({serverBinary(), "--config", (dir.path / "c.toml").string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("loopback"), std::string::npos);
}

// A variable is CORVALIS_ followed by section and key in capitals, so CORVALIS_DATABASE_BACKEND
// stands for database.backend. The file sets neither of the two values, so an error about one
// shows that the environment was read.
TEST(ServerConfig, EnvironmentOverridesTheFile) {
    TempDir dir;
    std::ofstream(dir.path / "c.toml") << "[server]\nlisten = \"127.0.0.1\"\n[tls]\nenabled = false\n";
    auto r = runCommand({"env", "CORVALIS_DATABASE_BACKEND=oracle", serverBinary(), "--config",
                         (dir.path / "c.toml").string(), "migrate"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("database.backend"), std::string::npos) << r.output;
    // 4096 KiB is less memory than the server accepts for Argon2id. It refuses the setting with
    // exit status 2 rather than hash with it.
    auto weak = runCommand({"env", "CORVALIS_ACCOUNTS_ARGON2_MEMORY_KIB=4096", serverBinary(), "--config",
                            (dir.path / "c.toml").string(), "migrate"});
    EXPECT_EQ(weak.exitCode, 2);
    EXPECT_NE(weak.output.find("OWASP"), std::string::npos) << weak.output;
}

// ------------------------------------------------------------ the command line

namespace {

// The server's command line with no configuration from the environment, run in `dir`.
CommandResult serverCli(const fs::path& dir, const std::vector<std::string>& args) {
    // env -u removes CORVALIS_CONFIG for this one call, so a variable set where the tests run
    // cannot supply a configuration that a test takes to be absent.
    std::vector<std::string> argv = {"env", "-u", "CORVALIS_CONFIG", serverBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv, dir.string());
}

// Every file and folder below `dir`: a refused command must leave none behind.
std::vector<std::string> entriesIn(const fs::path& dir) {
    // The paths are relative and sorted, because a directory is listed in no set order and the
    // result is compared with a fixed list.
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

// TLS is off because no certificate exists in the folder. The database path is relative, so with
// serverCli running in that folder the file lands beside the configuration, where entriesIn sees
// it.
void writeMinimalConfig(const fs::path& file) {
    std::ofstream(file) << "[tls]\nenabled = false\n[database]\npath = \"db.sqlite\"\n";
}

} // namespace

TEST(ServerCli, HelpPrintsTheUsage) {
    TempDir dir;
    // Help comes before the check of a command's arguments: "ban --help" names no player and still
    // exits with 0 and the usage text.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"help"}, {"--help"}, {"-h"}, {"help", "ban"}, {"ban", "--help"}}) {
        auto r = serverCli(dir.path, args);
        EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.output;
        EXPECT_EQ(r.output.rfind("usage: corvalis-server", 0), 0u) << r.output;
    }
    EXPECT_NE(serverCli(dir.path, {"help"}).output.find("set-aggregation TITLE STAT max|last|sum"),
              std::string::npos);
    EXPECT_NE(serverCli(dir.path, {"help", "ban"}).output.find("ban PLAYER"), std::string::npos);
    EXPECT_TRUE(entriesIn(dir.path).empty());
}

// Each case runs twice, in an empty folder and with a valid configuration, so that the refusal can
// be seen to come from the command line itself. It must leave no database and no new folder behind
// either time.
TEST(ServerCli, RefusedCommandsSayWhyAndCreateNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // The reason is a part of the expected output. Where more than one argument is wrong the first
    // decides: "set-aggregation T S bogus" complains about the title, and the next case has a good
    // title to reach the complaint about "bogus".
    const Case cases[] = {
        {{"bogus"}, "unknown command \"bogus\""},
        {{"ban"}, "ban: missing PLAYER"},
        {{"unban", "ann@example.com", "extra"}, "unexpected argument \"extra\""},
        {{"allow", "corvalis-app"}, "allow: missing PLAYER"},
        {{"add-title", "XYZ"}, "1 to 16 hex digits, not \"XYZ\""},
        {{"set-aggregation", "T", "S", "bogus"}, "1 to 16 hex digits, not \"T\""},
        {{"set-aggregation", "C0FFEE", "S", "bogus"}, "max, last or sum, not \"bogus\""},
        {{"seed-leaderboard", "C0FFEE", "S", "many"}, "COUNT must be a positive whole number, not \"many\""},
        {{"hash-bench", "0"}, "N must be a positive whole number"},
        {{"serve", "now"}, "unexpected argument \"now\""},
        {{"init", "--port", "abc"}, "--port needs a number from 0 to 65535, not \"abc\""},
        {{"init", "--dir", "new-folder", "--port", "70000"}, "not \"70000\""},
        {{"init", "--dir", "new-folder", "--frob"}, "unknown option \"--frob\""},
        {{"init", "--dir"}, "--dir needs a value"},
        {{"init", "--dir", "new-folder", "--port", "0", "--client-config", "game.toml"},
         "--client-config needs the server's own --port, not 0"},
        {{"init", "--client-config"}, "--client-config needs a value"},
        {{"--config"}, "--config needs a FILE"},
    };
    for (const auto& c : cases) {
        // In an empty folder (where the default database would be) and with a configuration.
        TempDir bare;
        auto r = serverCli(bare.path, c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0] << ": " << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
        EXPECT_EQ(entriesIn(bare.path), std::vector<std::string>{}) << c.args[0];

        TempDir configured;
        writeMinimalConfig(configured.path / "c.toml");
        std::vector<std::string> args = {"--config", (configured.path / "c.toml").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = serverCli(configured.path, args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0] << ": " << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
        // The configuration the test wrote is the only entry allowed; a database file or
        // "new-folder" would show up as a second one.
        EXPECT_EQ(entriesIn(configured.path), std::vector<std::string>{"c.toml"}) << c.args[0];
    }
}

// These commands are well formed and fail on what the database holds, so they exit with 1 and not
// with the 2 of a malformed command line. The count shows that the refused definition was not
// stored.
TEST_F(Srv, AdminCommandsRefuseUnknownTitlesAndDuplicates) {
    auto unknown = server->cli({"set-aggregation", "ABCDEF", "Score", "sum"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.output.find("no such title: ABCDEF"), std::string::npos) << unknown.output;
    EXPECT_EQ(server->queryOne("SELECT count(*) FROM statistic_definitions WHERE title_id = 'ABCDEF'"), "0");
    auto twice = server->cli({"add-title", server->title});
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_EQ(twice.output, "corvalis-server: title " + server->title + " exists already\n");
}

// No Server is involved, so the test asks the cluster for a database of its own and gives init the
// URL. No SQLite file may appear beside it.
TEST(ServerCli, InitSetsUpAPostgresqlStore) {
    if (!usePostgres()) GTEST_SKIP() << "PostgreSQL only";
    TempDir dir;
    std::string url = PgCluster::instance().createDatabase();
    auto init = runCommand({serverBinary(), "init", "--plain-http", "--port", "0", "--dir", dir.path.string(),
                            "--database-url", url});
    ASSERT_EQ(init.exitCode, 0) << init.output;
    EXPECT_NE(init.output.find("database       PostgreSQL"), std::string::npos) << init.output;
    EXPECT_FALSE(fs::exists(dir.path / "corvalis.db"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(init.output, m, std::regex("title id +([0-9A-F]+)")));
    // Reads the database directly, without the server, to see that the title init printed is the
    // one it stored.
    pqxx::connection c(url);
    pqxx::nontransaction n(c);
    EXPECT_EQ(n.exec("SELECT count(*) FROM titles WHERE id = " + n.quote(m[1].str()))[0][0].as<int>(), 1);
}

TEST(ServerHashing, HelpersThatCannotStartFallBackToHashingInProcess) {
    if (usePostgres()) GTEST_SKIP() << "hashing is the same for both stores";
    // Through the loader (as under valgrind) /proc/self/exe is not corvalis-server.
    Server s;
    Server::StartOptions options;
    options.loader = "/lib64/ld-linux-x86-64.so.2";
    s.start(options);
    s.registerPlayer("loader@example.com", "secret1", "loader");
    EXPECT_FALSE(s.login("loader@example.com", "secret1").empty());
    // The registration and log-in above would succeed with working helpers too. Only this message
    // shows that the server really took the other way.
    EXPECT_NE(s.stderrText().find("hashing in-process"), std::string::npos) << s.stderrText();
}

// Commands that need a database must not make one up from defaults: they exit with 2, say what is
// missing, point to init and leave the folder empty.
TEST(ServerCli, DatabaseCommandsWithoutConfigurationSaySo) {
    TempDir bare;
    for (std::vector<std::string> args :
         {std::vector<std::string>{"migrate"}, {"ban", "ann@example.com"}, {"add-title", "1A2B3"}}) {
        auto r = serverCli(bare.path, args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(args[0] + " needs a configuration and found none"), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("corvalis-server init"), std::string::npos) << r.output;
    }
    EXPECT_TRUE(entriesIn(bare.path).empty());
    // With one found in the folder, migrate works on the database it names.
    writeMinimalConfig(bare.path / "corvalis.toml");
    // No --config is given: the file is found by its name, corvalis.toml, in the working folder.
    auto r = serverCli(bare.path, {"migrate"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("schema version"), std::string::npos);
    EXPECT_TRUE(fs::exists(bare.path / "db.sqlite"));
}

// ------------------------------------------------------------ the API document's examples

namespace {

// One call from the document. The request or the answer stays unset where the document shows no
// example; the test skips a call that has neither.
struct DocumentedCall {
    std::string method, path;
    bool authenticated = false;
    std::optional<std::string> request, answer; // JSON as the document shows it
};

// The calls keep the order of the document, which the test relies on. The error example is the
// first JSON block in the "## Errors" section and belongs to no call.
struct ApiDocument {
    std::vector<DocumentedCall> calls;
    std::string errorExample;
};

// The calls are "### METHOD /path" headings; a ```json block belongs to the call above it as
// its request or its answer, whichever of the words "Request" and "Answer" the paragraph
// before the block names last.
ApiDocument readApiDocument(const fs::path& file) {
    // The groups are the method, the path up to the first blank, and the rest of the heading, in
    // which "(authenticated)" is looked for.
    static const std::regex heading(R"(^### (GET|POST) (/\S*)(.*)$)");
    ApiDocument doc;
    std::istringstream in(readFile(file));
    std::string line, paragraph, section;
    while (std::getline(in, line)) {
        std::smatch m;
        if (line.rfind("## ", 0) == 0) {
            section = line;
        } else if (std::regex_match(line, m, heading)) {
            doc.calls.push_back(
                {m[1], m[2], m[3].str().find("(authenticated)") != std::string::npos, {}, {}});
        } else if (line.rfind("```", 0) == 0) {
            // Reads on from the same stream to the closing fence, so that lines inside a block are
            // never taken for headings or text. The variable line still holds the opening fence,
            // which decides below whether the block is JSON.
            std::string block;
            for (std::string b; std::getline(in, b) && b != "```";)
                block += b + "\n";
            // The paragraph still holds the text gathered directly above the fence; it is cleared
            // only after the block has been dealt with.
            auto request = paragraph.rfind("Request"), answer = paragraph.rfind("Answer");
            bool named = request != std::string::npos || answer != std::string::npos;
            if (line == "```json" && section == "## Errors" && doc.errorExample.empty()) {
                doc.errorExample = block;
            } else if (line == "```json" && named && !doc.calls.empty()) {
                // With both words present the later one wins: a paragraph in which "Request" comes
                // first and "Answer" after it introduces the answer. npos is the largest value
                // there is, so a missing word has to be tested for before the positions are
                // compared.
                bool isAnswer =
                    answer != std::string::npos && (request == std::string::npos || answer > request);
                (isAnswer ? doc.calls.back().answer : doc.calls.back().request) = block;
            }
        }
        // A blank line, a heading or a fence starts a new paragraph. The word that names a block
        // must therefore stand in the lines directly above it, with no blank line between.
        if (line.empty() || line.rfind("#", 0) == 0 || line.rfind("```", 0) == 0)
            paragraph.clear();
        else
            paragraph += line + " ";
    }
    return doc;
}

// The position moves on by the length of the new text, so a replacement that itself contains the
// searched text is not replaced again. The searched text must not be empty, since an empty one is
// found at every position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size())
        text.replace(p, from.size(), to);
    return text;
}

// nlohmann::json keeps the members of an object sorted by name, so two objects with the same
// members give equal lists whatever order they were written in. Anything but an object gives an
// empty list.
std::vector<std::string> keysOf(const json& j) {
    std::vector<std::string> keys;
    if (j.is_object())
        for (auto& [k, v] : j.items())
            keys.push_back(k);
    return keys;
}

// The reset token of the one message in the outbox.
std::string outboxToken(const fs::path& outbox) {
    // Takes the first file that contains a token, and files are listed in no set order, so the
    // result is certain only with a single message in the outbox. Without a token the result is
    // empty.
    for (auto& f : fs::directory_iterator(outbox)) {
        std::string mail = readFile(f.path());
        auto p = mail.find("token=");
        if (p != std::string::npos)
            return mail.substr(p + 6, 43);
    }
    return "";
}

} // namespace

// Plays the document's calls in their order against one server. The state passes from one to the
// next in ticket, email and password: an answer with a session ticket replaces the one used from
// then on, so an example works only if what it depends on stands earlier in the document.
TEST(ServerDocs, ApiExamplesWorkAsWritten) {
    if (usePostgres())
        GTEST_SKIP() << "init sets up SQLite";
    auto doc = readApiDocument(fs::path(CORVALIS_SOURCE_DIR) / "docs" / "server-api.md");
    Server s{FromInitFolder{}};
    s.start();
    std::string ticket, email, password;
    std::size_t checked = 0;
    for (const auto& call : doc.calls) {
        if (!call.request && !call.answer)
            continue; // described in words only (the own-server log-in)
        SCOPED_TRACE(call.method + " " + call.path);
        std::string body = replaceAll(call.request.value_or(""), "TITLE_ID", s.title);
        // TOKEN stands for the token in the recovery message, so the document has to show the
        // recovery call before the reset. TITLE_ID has been filled in by this point with the title
        // that init created.
        if (body.find("TOKEN") != std::string::npos)
            body = replaceAll(body, "TOKEN", outboxToken(s.dir() / "outbox"));
        std::vector<std::string> headers = {"Content-Type: application/json"};
        if (call.authenticated)
            headers.push_back("Authorization: Bearer " + ticket);
        auto r = s.raw(call.method, call.path, body, headers);
        ASSERT_EQ(r.status, 200) << body << "\n-> " << r.body;
        json sent = body.empty() ? json::object() : json::parse(body);
        if (sent.contains("email"))
            email = sent["email"];
        if (sent.contains("password"))
            password = sent["password"];
        if (r.j.contains("session_ticket"))
            ticket = r.j["session_ticket"];
        // The reset has ended the session in use, so the test logs in with the new password to
        // give the authenticated calls that follow a live ticket.
        if (sent.contains("new_password"))
            ticket = s.login(email, sent["new_password"]); // a reset ends sessions
        if (call.answer) {
            json shown = json::parse(replaceAll(*call.answer, "TITLE_ID", s.title));
            // Ids, tickets and times differ from run to run, so in general only the names of the
            // members are compared. The members listed below do not depend on the run and must
            // have the very values the document shows.
            EXPECT_EQ(keysOf(r.j), keysOf(shown)) << r.body;
            for (const char* k :
                 {"username", "display_name", "email", "title_id", "statistic", "statistics", "status"})
                if (shown.contains(k)) {
                    EXPECT_EQ(r.j[k], shown[k]) << k;
                }
        }
        ++checked;
    }
    // If headings or fences in the document changed their form, the loop would check little or
    // nothing and still pass; the minimum count prevents that.
    EXPECT_GE(checked, 13u) << "the document's examples were not found";
    // The log-out example ended the session the calls used.
    EXPECT_EQ(s.call("/v1/account/info", json::object(), ticket).name(), "NotAuthenticated");
    // The error example is the answer to a wrong password.
    auto wrong = s.call("/v1/login", {{"email", email}, {"password", password + "-wrong"}});
    // Compares the whole answer, message included, with the document. The added "-wrong" makes the
    // password wrong whether or not a reset has changed it since it was noted.
    EXPECT_EQ(wrong.j, json::parse(doc.errorExample));
}

// A minimal SMTP relay on loopback that records one message.
class FakeSmtp {
public:
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back.
    // listen comes before the thread starts, so a client can connect as soon as the constructor
    // has returned.
    FakeSmtp() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        listen(fd_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    // The shutdown wakes the thread if it is still waiting in accept, so that join returns even
    // when no client ever came. The thread uses the members and has to end before they do.
    ~FakeSmtp() {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    int port = 0;
    // Filled by the relay's thread without a lock, so it may be read only once the exchange is
    // over. The tests stop the server before they look at it.
    std::string transcript;

private:
    // Handles a single connection and returns; a later client would be left waiting in the queue.
    // Every line received goes into the transcript, commands and message alike.
    void serve() {
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // end the whole test binary.
        auto say = [&](const std::string& s) { (void)::send(c, s.data(), s.size(), MSG_NOSIGNAL); };
        say("220 fake ESMTP\r\n");
        std::string buf;
        bool data = false;
        char tmp[4096];
        for (;;) {
            ssize_t n = recv(c, tmp, sizeof tmp, 0);
            if (n <= 0) break;
            buf.append(tmp, static_cast<std::size_t>(n));
            std::size_t eol;
            // TCP hands over pieces of any size, so the text collects in buf and only lines
            // complete with CRLF are taken out. A line cut in two waits for the next recv.
            while ((eol = buf.find("\r\n")) != std::string::npos) {
                std::string line = buf.substr(0, eol);
                buf.erase(0, eol + 2);
                transcript += line + "\n";
                // Between DATA and the line with a single dot everything is message text: it is
                // recorded but not answered, even if a line looks like a command.
                if (data) {
                    if (line == ".") { data = false; say("250 queued\r\n"); }
                    continue;
                }
                // The greeting offers 8BITMIME only, neither STARTTLS nor AUTH. The test of a
                // relay without TLS depends on that.
                if (line.rfind("EHLO", 0) == 0) say("250-fake\r\n250 8BITMIME\r\n");
                else if (line.rfind("DATA", 0) == 0) { data = true; say("354 go on\r\n"); }
                else if (line.rfind("QUIT", 0) == 0) { say("221 bye\r\n"); close(c); return; }
                else say("250 ok\r\n");
            }
        }
        close(c);
    }
    int fd_;
    std::thread thread_;
};

// This relay offers no TLS, so smtp_tls has to be set to "none" for the message to be sent at all.
TEST(ServerMail, RecoveryThroughSmtpRelay) {
    if (usePostgres()) GTEST_SKIP() << "mail transport is the same for both stores";
    FakeSmtp smtp;
    Server s(std::map<std::string, std::string>{{"recovery.smtp_url", "\"smtp://127.0.0.1:" + std::to_string(smtp.port) + "\""},
              {"recovery.from", "\"noreply@corvalis.test\""}, {"recovery.smtp_tls", "\"none\""}});
    s.start();
    s.registerPlayer("mail@example.com", "secret1", "mailer");
    auto r = s.call("/v1/account/recovery-email", {{"email", "mail@example.com"}, {"title_id", s.title}});
    EXPECT_EQ(r.status, 200) << r.body;
    s.stop();
    EXPECT_NE(smtp.transcript.find("RCPT TO:<mail@example.com>"), std::string::npos) << smtp.transcript;
    EXPECT_NE(smtp.transcript.find("MAIL FROM:<noreply@corvalis.test>"), std::string::npos);
    EXPECT_NE(smtp.transcript.find("token="), std::string::npos);
    // With a relay configured the message goes there alone, and no outbox folder is made.
    EXPECT_FALSE(fs::exists(s.dir() / "outbox"));
}

// smtp_tls is left at its default, under which a relay that offers no TLS gets neither credentials
// nor message. User and password are set, so a transcript without AUTH means that they were held
// back and not that there were none to send.
TEST(ServerMail, ARelayWithoutTlsGetsNothingUnlessConfigured) {
    if (usePostgres()) GTEST_SKIP() << "mail transport is the same for both stores";
    FakeSmtp smtp; // offers no STARTTLS
    Server s(std::map<std::string, std::string>{
        {"recovery.smtp_url", "\"smtp://127.0.0.1:" + std::to_string(smtp.port) + "\""},
        {"recovery.smtp_user", "\"relay-user\""}, {"recovery.smtp_password", "\"relay-password\""}});
    s.start();
    s.registerPlayer("clear@example.com", "secret1", "cleartext");
    auto r = s.call("/v1/account/recovery-email", {{"email", "clear@example.com"}, {"title_id", s.title}});
    EXPECT_EQ(r.code(), 1123) << r.body;
    s.stop();
    EXPECT_EQ(smtp.transcript.find("AUTH"), std::string::npos) << smtp.transcript;
    EXPECT_EQ(smtp.transcript.find("token="), std::string::npos) << smtp.transcript;
}

// Two processes on one PostgreSQL database are one service: whatever one records (sessions,
// failures, locks, limits) the other obeys, and an attack spread over both counts once.
TEST(ServerInstances, TwoServersOnOneDatabaseAreOne) {
    if (!usePostgres()) GTEST_SKIP() << "SQLite serves from one process";
    Server a(std::map<std::string, std::string>{{"limits.register_per_client_per_hour", "8"}});
    a.start();
    Server b{SameStoreAs{a}};
    b.start();
    Server* both[] = {&a, &b};

    // What one server records the other has to know at once: the session opened on a is used and
    // refreshed on b, and the one opened on b is ended by a log-out on a.
    auto [id, ticket] = a.registerPlayer("twin@example.com", "secret1", "twin");
    EXPECT_EQ(b.call("/v1/account/info", json::object(), ticket).j["player_id"], id);
    EXPECT_EQ(b.call("/v1/session/refresh", json::object(), ticket).status, 200);
    std::string second = b.login("twin@example.com", "secret1");
    EXPECT_EQ(a.call("/v1/logout", json::object(), second).status, 200);
    EXPECT_EQ(b.call("/v1/account/info", json::object(), second).status, 401);

    // Five wrong passwords, alternately on each, lock the account for this source on both.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(both[i % 2]->call("/v1/login", {{"email", "twin@example.com"}, {"password", "guess"}}).code(), 1142);
    // a has seen three of the five failures and b two, so neither would have reached the limit by
    // itself. Both refuse the right password because they count together.
    for (Server* s : both)
        EXPECT_EQ(s->call("/v1/login", {{"email", "twin@example.com"}, {"password", "secret1"}}).code(), 1199);

    // The registration limit (8 an hour, one used above) holds for registrations sent to
    // both at once: exactly seven more get through.
    std::atomic<int> accepted{0}, limited{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 24; ++i)
        clients.emplace_back([&, i] {
            auto r = both[i % 2]->call("/v1/register", {{"email", "rush" + std::to_string(i) + "@example.com"},
                                                        {"password", "secret1"}, {"username", "rush" + std::to_string(i)}});
            if (r.status == 200) ++accepted;
            else if (r.code() == 1199) ++limited;
        });
    for (auto& c : clients) c.join();
    EXPECT_EQ(accepted.load(), 7);
    // 24 less the 7 accepted leaves 17, so every other registration was refused by the limit and
    // none failed for another reason, such as a conflict between the two servers.
    EXPECT_EQ(limited.load(), 17);
}

class PgOutage : public Srv {};

// While the database is away the server stays up and answers 1123, and once it is back the same
// process and the same ticket work again without a restart.
TEST_F(PgOutage, DatabaseGoingAwayAndComingBack) {
    if (!usePostgres()) GTEST_SKIP() << "PostgreSQL only";
    auto [id, t] = server->registerPlayer("out@example.com", "secret1", "outage");
    auto& pg = PgCluster::instance();
    // This stops the cluster shared by all tests of the binary, so resume() must be reached. The
    // checks in between are EXPECT and not ASSERT for that reason: a failed ASSERT would leave the
    // test with the cluster down.
    pg.stop();
    auto r = server->call("/v1/statistics/update", {{"statistics", {{{"name", "S"}, {"value", 1}}}}}, t);
    EXPECT_EQ(r.code(), 1123) << r.body;
    EXPECT_EQ(server->call("/v1/login", {{"email", "out@example.com"}, {"password", "secret1"}}).code(), 1123);
    // The health page reports the database too, so a process that runs but cannot reach its store
    // counts as unavailable.
    EXPECT_EQ(server->raw("GET", "/healthz", "").status, 503);
    pg.resume();
    HttpResult again;
    // The server finds its way back to the database in its own time, so the call is repeated up to
    // 50 times at 100 ms, about five seconds in all.
    for (int i = 0; i < 50; ++i) {
        again = server->call("/v1/statistics/update", {{"statistics", {{{"name", "S"}, {"value", 2}}}}}, t);
        if (again.status == 200) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(server->raw("GET", "/healthz", "").status, 200);
}
