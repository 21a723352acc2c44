#pragma once
// Storage behind one interface: SqliteStore (default, one file) and PgStore (production).
// Every method is thread-safe. Failures of the database itself raise StoreUnavailable (the
// calls answer 1123); uniqueness violations raise Conflict.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvalis::server {

struct Config;

struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Conflict : std::runtime_error {
    enum class Field { Email, Username, Other };
    Conflict(Field f, const std::string& what) : std::runtime_error(what), field(f) {}
    Field field;
};

enum class Aggregation { Max, Last, Sum };
std::optional<Aggregation> parseAggregation(const std::string& s);
const char* aggregationName(Aggregation a);

struct AccountRow {
    std::string id;                   // 16 upper-case hex digits
    std::string email;                // as registered
    std::string emailNorm;
    std::optional<std::string> username;
    std::optional<std::string> usernameNorm;
    std::optional<std::string> displayName;
    std::string passwordHash;
    bool banned = false;
    int64_t createdAt = 0;            // ms since the epoch
};

struct SessionRow {
    AccountRow account;
    std::string titleId;
    int64_t expiresAt = 0;
    // Raised after every write that changes what a leaderboard shows, on any board, by any
    // server on the store: board rows read after this value was read stay current while it
    // stays the same (see BoardCache.h).
    int64_t boardVersion = 0;
};

struct StatUpdate {
    std::string name;
    int64_t value = 0;
};

struct StatValue {
    std::string name;
    int64_t value = 0;
};

struct BoardRow {
    std::string accountId;
    std::optional<std::string> displayName;
    int64_t value = 0;
};

struct RankRow {
    int64_t position = 0; // from 0, as on the board
    int64_t value = 0;
};

// A player's entry and its nearest neighbours on a board, nearest first on each side.
struct Neighbourhood {
    int64_t position = 0;
    BoardRow player;
    std::vector<BoardRow> ahead, behind;
};

class Store {
public:
    virtual ~Store() = default;

    virtual int migrate() = 0; // applies pending migrations, returns the schema version
    virtual bool healthy() = 0;

    virtual bool titleExists(const std::string& id) = 0;
    virtual void createTitle(const std::string& id, const std::string& name, int64_t now) = 0;

    virtual void createAccount(const AccountRow& a) = 0;
    virtual std::optional<AccountRow> accountByEmail(const std::string& emailNorm) = 0;
    virtual std::optional<AccountRow> accountById(const std::string& id) = 0;
    virtual void setPasswordHash(const std::string& id, const std::string& hash) = 0;
    virtual bool setBanned(const std::string& id, bool banned) = 0;
    virtual void setDisplayName(const std::string& id, const std::string& name) = 0;

    virtual void createSession(const std::string& tokenHash, const std::string& accountId,
                               const std::string& titleId, int64_t now, int64_t expiresAt) = 0;
    // The session with its account and the board version, in one query (every authenticated
    // call asks).
    virtual std::optional<SessionRow> session(const std::string& tokenHash) = 0;
    // Moves a session's expiry to expiresAt while it is live at now; false when it is not.
    virtual bool extendSession(const std::string& tokenHash, int64_t now, int64_t expiresAt) = 0;
    virtual bool deleteSession(const std::string& tokenHash) = 0;
    virtual void deleteSessions(const std::string& accountId) = 0;
    virtual void purgeExpired(int64_t now) = 0;

    // Rate events and locks (brute-force protection, recovery limits).
    virtual int64_t lockedUntil(const std::string& scope, const std::string& key) = 0;
    // Records an event and returns how many of the same scope and key are at or after `since`.
    virtual int recordEvent(const std::string& scope, const std::string& key, int64_t now,
                            int64_t since) = 0;
    virtual void setLock(const std::string& scope, const std::string& key, int64_t until) = 0;
    virtual void clearEvents(const std::string& scope, const std::string& key) = 0;
    // Events and locks of the scope whose key starts with `prefix`.
    virtual void clearEventsWithPrefix(const std::string& scope, const std::string& prefix) = 0;

    virtual std::optional<Aggregation> aggregation(const std::string& title,
                                                   const std::string& stat) = 0;
    virtual void setAggregation(const std::string& title, const std::string& stat,
                                Aggregation a) = 0;
    // Applies the updates in one transaction and returns the stored values after it.
    virtual std::vector<StatValue> updateStatistics(const std::string& title,
                                                    const std::string& accountId,
                                                    const std::vector<StatUpdate>& updates,
                                                    int64_t now) = 0;
    // Ordered by value (highest first), ties by who reached the value first.
    virtual std::vector<BoardRow> leaderboard(const std::string& title, const std::string& stat,
                                              int64_t start, int64_t count) = 0;
    // The player's position in that order, in bounded time (see BoardCounts.h); nullopt
    // without an entry.
    virtual std::optional<RankRow> rank(const std::string& title, const std::string& stat,
                                        const std::string& accountId) = 0;
    // The entries a page of reach + 1 shows around the player's, from one snapshot: reach / 2
    // ahead and the rest behind, or more on one side where the other ends the board.
    virtual std::optional<Neighbourhood> neighbourhood(const std::string& title, const std::string& stat,
                                                       const std::string& accountId, int64_t reach) = 0;
    // A call's session and, on its title's board, the rank or the neighbourhood of a player
    // (nullopt: the session's own), read together where the store gains by it (one round trip
    // to PostgreSQL). The board is read whatever the session's state: the caller checks it.
    virtual std::pair<std::optional<SessionRow>, std::optional<RankRow>>
    sessionAndRank(const std::string& tokenHash, const std::string& stat, const std::optional<std::string>& player) {
        auto s = session(tokenHash);
        if (!s) return {};
        auto r = rank(s->titleId, stat, player.value_or(s->account.id));
        return {std::move(s), r};
    }
    virtual std::pair<std::optional<SessionRow>, std::optional<Neighbourhood>>
    sessionAndNeighbourhood(const std::string& tokenHash, const std::string& stat,
                            const std::optional<std::string>& player, int64_t reach) {
        auto s = session(tokenHash);
        if (!s) return {};
        auto n = neighbourhood(s->titleId, stat, player.value_or(s->account.id), reach);
        return {std::move(s), std::move(n)};
    }

    virtual void createApplication(const std::string& appid, const std::string& token,
                                   const std::string& name, int64_t now) = 0;
    virtual std::optional<std::string> applicationToken(const std::string& appid) = 0;
    virtual void allowPlayer(const std::string& appid, const std::string& accountId) = 0;
    virtual bool isAllowed(const std::string& appid, const std::string& accountId) = 0;

    virtual void createRecoveryToken(const std::string& tokenHash, const std::string& accountId,
                                     int64_t expiresAt) = 0;
    // The token's account while it is valid and unused; changes nothing.
    virtual std::optional<std::string> recoveryTokenAccount(const std::string& tokenHash, int64_t now) = 0;
    // Marks the token used; returns its account when it was valid and unused.
    virtual std::optional<std::string> consumeRecoveryToken(const std::string& tokenHash,
                                                            int64_t now) = 0;

    // Benchmark and test helper: `count` accounts with `passwordHash` and values of `stat`.
    virtual void seedLeaderboard(const std::string& title, const std::string& stat, int64_t count,
                                 const std::string& passwordHash, int64_t now) = 0;
};

std::unique_ptr<Store> openSqliteStore(const std::string& path, const std::string& synchronous,
                                       int readers);
std::unique_ptr<Store> openPgStore(const std::string& url, int poolSize);
std::unique_ptr<Store> openStore(const Config& c);

int64_t applyAggregation(Aggregation a, std::optional<int64_t> old, int64_t incoming);

} // namespace corvalis::server
