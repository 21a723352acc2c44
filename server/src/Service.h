#pragma once
// The calls of the back-end, independent of the transport: a Request in, a Response out.
// handle() blocks (database, Argon2id); a call that mayWaitLong() never runs on an I/O thread.

#include "BoardCache.h"
#include "Config.h"
#include "Crypto.h"
#include "Mailer.h"
#include "Store.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace corvalis::server {

struct Request {
    std::string method;
    std::string target;        // path and query
    std::string authorization; // Authorization or X-Authorization header, may be empty
    std::string contentType;
    std::string body;
    std::string remoteAddress;
};

struct Response {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    int errorCode = 0;          // for the access log: 0 on success
    int retryAfterSeconds = 0;  // sets Retry-After when positive
};

// What the server counts for the operator and the tests (GET /_test/counters).
struct Counters {
    std::atomic<uint64_t> acceptFailures{0};
    std::atomic<uint64_t> accessLogDropped{0};
};

// Wall clock with an offset that tests can advance (see [testing] clock_control).
class Clock {
public:
    int64_t nowMs() const;
    void advance(int64_t ms) { offset_ += ms; }

private:
    std::atomic<int64_t> offset_{0};
};

namespace codes {
constexpr int Generic = 1000;
constexpr int AccountNotFound = 1001;
constexpr int AccountBanned = 1002;
constexpr int InvalidUsernameOrPassword = 1003;
constexpr int InvalidTitleId = 1004;
constexpr int InvalidEmailAddress = 1005;
constexpr int EmailAddressNotAvailable = 1006;
constexpr int UsernameNotAvailable = 1009;
constexpr int ServiceUnavailable = 1123;
constexpr int InvalidEmailOrPassword = 1142;
constexpr int TooManyAttempts = 1199;
} // namespace codes

// A JSON error answer: {"error": {"code": N, "name": "...", "message": "..."}}.
Response errorResponse(int status, int code, const std::string& name, const std::string& message);

class Service {
public:
    Service(const Config& config, Store& store, Mailer& mailer, Clock& clock);
    Response handle(const Request& request);
    // Whether the call hashes a password or sends mail, besides its store calls.
    static bool mayWaitLong(const Request& request);
    PasswordHasher& hasher() { return hasher_; }
    Counters& counters() { return counters_; }

private:
    struct Session {
        AccountRow account;
        std::string titleId;
        std::string tokenHash;
        int64_t boardVersion = 0;
    };
    Response dispatch(const Request& r);
    Response registerPlayer(const Request& r);
    Response login(const Request& r);
    Response refreshSession(const Request& r);
    Response logout(const Request& r);
    Response accountInfo(const Request& r);
    Response updateDisplayName(const Request& r);
    Response recoveryEmail(const Request& r);
    Response resetPassword(const Request& r);
    Response updateStatistics(const Request& r);
    Response leaderboard(const Request& r);
    Response leaderboardRank(const Request& r);
    Response leaderboardAround(const Request& r);
    Response ownLogin(const Request& r);
    Response health();
    Response testClock(const Request& r);

    // Rows [start, start + count) of a board, from the cache when they lie in its depth.
    std::vector<BoardRow> boardRows(const Session& s, const std::string& stat, int64_t start, int64_t count);
    std::string resolveTitle(const std::string& requested); // throws ApiFailure 1004
    Session authenticate(const Request& r);                  // throws ApiFailure
    std::string ticketHash(const Request& r);                // throws 401 without a ticket
    Session checkSession(std::optional<SessionRow> s, std::string tokenHash); // throws 401, 403
    struct BoardQuery;
    BoardQuery boardQuery(const Request& r, bool page); // throws 400, after the ticket's 401 or 403
    std::string newSession(const AccountRow& a, const std::string& title, int64_t& expiresAt);
    int64_t lockedForMs(const std::string& scope, const std::string& key);
    void checkLocked(const std::string& scope, const std::string& key); // throws 429
    // Log-in locks of an account (normalised e-mail, may be empty) tried from an address.
    int64_t loginLockedForMs(const std::string& account, const std::string& address);
    void checkLoginLocks(const std::string& account, const std::string& address); // throws 429
    void recordLoginFailure(const std::string& account, const std::string& address);
    void clearLoginFailures(const std::string& account, const std::string& address);
    // Counts a call of the client (its source key) and refuses it beyond perHour an hour.
    void limitPerClient(const std::string& scope, const std::string& address, int perHour);
    void limitPerHour(const std::string& scope, const std::string& key, int perHour);

    const Config& config_;
    Store& store_;
    Mailer& mailer_;
    Clock& clock_;
    PasswordHasher hasher_;
    Counters counters_;
    BoardCache boards_;
    std::string iv_;
    std::atomic<int64_t> lastPurge_{0};
};

} // namespace corvalis::server
