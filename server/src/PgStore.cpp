// PostgreSQL back-end through libpqxx: a pool of connections, each with the statements
// prepared, READ COMMITTED transactions (statistics aggregate inside one upsert) retried on
// deadlocks, broken connections reopened on the next call (so the service recovers when the
// database comes back).

#include "BoardCounts.h"
#include "Store.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <chrono>
#include <tuple>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvalis::server {

namespace {

// Entry i takes the schema from version i to i + 1, so new entries go at the end and existing ones
// keep their place. The names accounts_email_key and accounts_username_key are searched for by
// mapUnique(). In board_counts a level is the number of low bits dropped from a value: 70000 is
// counted in bucket 70000 at level 0, 273 at level 8, 1 at level 16 and 0 at level 24. The second
// entry adds account_id to the board index, so that a page can be picked from the index alone.
const char* const kPgMigrations[] = {
    R"SQL(
CREATE TABLE titles(id TEXT PRIMARY KEY, name TEXT NOT NULL, created_at BIGINT NOT NULL);
CREATE TABLE accounts(
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    email_norm TEXT NOT NULL CONSTRAINT accounts_email_key UNIQUE,
    username TEXT,
    username_norm TEXT CONSTRAINT accounts_username_key UNIQUE,
    display_name TEXT,
    password_hash TEXT NOT NULL,
    banned BOOLEAN NOT NULL DEFAULT FALSE,
    created_at BIGINT NOT NULL);
CREATE TABLE sessions(
    token_hash TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    title_id TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    expires_at BIGINT NOT NULL);
CREATE INDEX sessions_account ON sessions(account_id);
CREATE INDEX sessions_expiry ON sessions(expires_at);
CREATE TABLE statistic_definitions(
    title_id TEXT NOT NULL, name TEXT NOT NULL,
    aggregation TEXT NOT NULL CHECK (aggregation IN ('max', 'last', 'sum')),
    PRIMARY KEY (title_id, name));
CREATE SEQUENCE player_statistics_seq;
CREATE TABLE player_statistics(
    title_id TEXT NOT NULL, name TEXT NOT NULL,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    value BIGINT NOT NULL, seq BIGINT NOT NULL, updated_at BIGINT NOT NULL,
    PRIMARY KEY (title_id, name, account_id));
CREATE INDEX player_statistics_board ON player_statistics(title_id, name, value DESC, seq);
CREATE TABLE rate_events(scope TEXT NOT NULL, key TEXT NOT NULL, at BIGINT NOT NULL);
CREATE INDEX rate_events_key ON rate_events(scope, key, at);
CREATE INDEX rate_events_at ON rate_events(at);
CREATE TABLE rate_locks(scope TEXT NOT NULL, key TEXT NOT NULL, until BIGINT NOT NULL,
    PRIMARY KEY (scope, key));
CREATE TABLE applications(appid TEXT PRIMARY KEY, token TEXT NOT NULL, name TEXT NOT NULL,
    created_at BIGINT NOT NULL);
CREATE TABLE application_players(
    appid TEXT NOT NULL REFERENCES applications(appid) ON DELETE CASCADE,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    PRIMARY KEY (appid, account_id));
CREATE TABLE recovery_tokens(
    token_hash TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    expires_at BIGINT NOT NULL, used BOOLEAN NOT NULL DEFAULT FALSE);
)SQL",
    R"SQL(
DROP INDEX player_statistics_board;
CREATE INDEX player_statistics_board ON player_statistics(title_id, name, value DESC, seq, account_id);
)SQL",
    R"SQL(
CREATE TABLE board_counts(
    title_id TEXT NOT NULL, name TEXT NOT NULL, level INTEGER NOT NULL, bucket BIGINT NOT NULL,
    n BIGINT NOT NULL, PRIMARY KEY (title_id, name, level, bucket));
INSERT INTO board_counts SELECT title_id, name, 0, value, count(*) FROM player_statistics GROUP BY title_id, name, value;
INSERT INTO board_counts SELECT title_id, name, 8, value >> 8, count(*) FROM player_statistics GROUP BY title_id, name, value >> 8;
INSERT INTO board_counts SELECT title_id, name, 16, value >> 16, count(*) FROM player_statistics GROUP BY title_id, name, value >> 16;
INSERT INTO board_counts SELECT title_id, name, 24, value >> 24, count(*) FROM player_statistics GROUP BY title_id, name, value >> 24;
)SQL",
    // The version of the boards (see SessionRow::boardVersion); called once, so that the next
    // call moves last_value.
    R"SQL(
CREATE SEQUENCE board_version;
SELECT nextval('board_version');
)SQL",
};

// readAccount() reads these by position, and the session's column list repeats them in the same
// order; a change here must be made in all three places.
constexpr const char* kAccountCols =
    "id, email, email_norm, username, username_norm, display_name, password_hash, banned, created_at";

// A session with its account, as readSession() reads them (columns 0 to 11), for $1.
#define CORVALIS_SESSION_SELECT                                                                     \
    "SELECT acct.id, acct.email, acct.email_norm, acct.username, acct.username_norm, acct.display_name, " \
    "acct.password_hash, acct.banned, acct.created_at, sess.title_id, sess.expires_at, "              \
    "(SELECT last_value FROM board_version) "
// Apart from the column list, so that withSession() can put the board's columns between the two.
// Both are macros because adjacent string literals join at compile time.
#define CORVALIS_SESSION_FROM \
    " FROM sessions sess JOIN accounts acct ON acct.id = sess.account_id"

// The search goes on behind the inserted text, so a replacement may contain what it replaces:
// withSession() puts $3 inside the text that stands for $3, and a search from the same spot would
// never end. An empty search text is not allowed for the same reason.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// kRankSql or kAroundSql on the board of a session's title, after the session's columns, so
// that a call reads both in one round trip: $1 the token hash, $2 the statistic, $3 the player
// unless parameter $callerParam says the session's own; the board's other parameters stay.
// Without a board row, the session's comes with nulls.
std::string withSession(const char* boardSql, int callerParam) {
    // The text is edited before the outer query is added, so the $1 at the end still means the
    // token hash. A search for $1 would also hit $10, so a board statement must stay below ten
    // parameters.
    std::string board = boardSql;
    replaceAll(board, "$1", "sess.title_id");
    replaceAll(board, "$3", "(CASE WHEN $" + std::to_string(callerParam) + " THEN sess.account_id ELSE $3 END)");
    // LATERAL lets the board query use the session's columns, and LEFT with ON TRUE keeps the
    // session's row when the player has no entry.
    return CORVALIS_SESSION_SELECT ", b.*" CORVALIS_SESSION_FROM " LEFT JOIN LATERAL (" + board +
           ") b ON TRUE WHERE sess.token_hash = $1";
}

// connect() prepares all of these on each new connection, and the methods call them by name, so a
// name changed here must change there too. NULLIF stores an empty username as null: a unique
// constraint lets any number of nulls stand side by side but would take a second empty string for
// a duplicate. The entries are std::string since some are put together at start-up.
const std::pair<const char*, std::string> kStatements[] = {
    {"title_exists", "SELECT 1 FROM titles WHERE id = $1"},
    {"title_create", "INSERT INTO titles(id, name, created_at) VALUES ($1, $2, $3)"},
    {"account_create",
     "INSERT INTO accounts(id, email, email_norm, username, username_norm, display_name, "
     "password_hash, banned, created_at) VALUES ($1, $2, $3, NULLIF($4, ''), NULLIF($5, ''), "
     "NULLIF($6, ''), $7, FALSE, $8)"},
    {"account_by_email", std::string("SELECT ") + kAccountCols + " FROM accounts WHERE email_norm = $1"},
    {"account_by_id", std::string("SELECT ") + kAccountCols + " FROM accounts WHERE id = $1"},
    {"account_set_hash", "UPDATE accounts SET password_hash = $2 WHERE id = $1"},
    {"account_set_banned", "UPDATE accounts SET banned = $2 WHERE id = $1"},
    {"account_set_display", "UPDATE accounts SET display_name = $2 WHERE id = $1"},
    {"session_create",
     "INSERT INTO sessions(token_hash, account_id, title_id, created_at, expires_at) "
     "VALUES ($1, $2, $3, $4, $5)"},
    {"session_get", CORVALIS_SESSION_SELECT CORVALIS_SESSION_FROM " WHERE sess.token_hash = $1"},
    // After the commit of the write that changed a board: a reader that sees the new version
    // then reads rows holding the write (a sequence moves outside transactions).
    {"board_version_raise", "SELECT nextval('board_version')"},
    {"session_extend", "UPDATE sessions SET expires_at = $3 WHERE token_hash = $1 AND expires_at > $2"},
    {"session_delete", "DELETE FROM sessions WHERE token_hash = $1"},
    {"session_delete_account", "DELETE FROM sessions WHERE account_id = $1"},
    {"lock_get", "SELECT until FROM rate_locks WHERE scope = $1 AND key = $2"},
    // Events of one scope and key are counted one transaction at a time (across every server
    // process), so that each count includes all the events before it.
    {"event_serialise", "SELECT pg_advisory_xact_lock(hashtextextended($1 || '|' || $2, 0))"},
    {"event_insert", "INSERT INTO rate_events(scope, key, at) VALUES ($1, $2, $3)"},
    {"event_count", "SELECT count(*) FROM rate_events WHERE scope = $1 AND key = $2 AND at >= $3"},
    {"lock_set",
     "INSERT INTO rate_locks(scope, key, until) VALUES ($1, $2, $3) "
     "ON CONFLICT (scope, key) DO UPDATE SET until = excluded.until"},
    {"event_clear", "DELETE FROM rate_events WHERE scope = $1 AND key = $2"},
    {"lock_clear", "DELETE FROM rate_locks WHERE scope = $1 AND key = $2"},
    {"event_clear_prefix", "DELETE FROM rate_events WHERE scope = $1 AND left(key, length($2)) = $2"},
    {"lock_clear_prefix", "DELETE FROM rate_locks WHERE scope = $1 AND left(key, length($2)) = $2"},
    {"agg_get", "SELECT aggregation FROM statistic_definitions WHERE title_id = $1 AND name = $2"},
    {"agg_set",
     "INSERT INTO statistic_definitions(title_id, name, aggregation) VALUES ($1, $2, $3) "
     "ON CONFLICT (title_id, name) DO UPDATE SET aggregation = excluded.aggregation"},
    // The first value of an entry, or nothing when it exists (then it is locked and read).
    {"stat_insert",
     "INSERT INTO player_statistics(title_id, name, account_id, value, seq, updated_at) "
     "VALUES ($1, $2, $3, $4, nextval('player_statistics_seq'), $5) ON CONFLICT DO NOTHING RETURNING value"},
    {"stat_lock",
     "SELECT value FROM player_statistics WHERE title_id = $1 AND name = $2 AND account_id = $3 FOR UPDATE"},
    // seq moves only when the value changes.
    {"stat_set",
     "UPDATE player_statistics SET value = $4, seq = nextval('player_statistics_seq'), updated_at = $5 "
     "WHERE title_id = $1 AND name = $2 AND account_id = $3"},
    {"count_add",
     "INSERT INTO board_counts(title_id, name, level, bucket, n) VALUES ($1, $2, $3, $4, $5) "
     "ON CONFLICT (title_id, name, level, bucket) DO UPDATE SET n = board_counts.n + excluded.n"},
    {"count_clear", "DELETE FROM board_counts WHERE title_id = $1 AND name = $2"},
    {"count_rebuild_0", rebuildCountsSql(0)},
    {"count_rebuild_8", rebuildCountsSql(8)},
    {"count_rebuild_16", rebuildCountsSql(16)},
    {"count_rebuild_24", rebuildCountsSql(24)},
    {"rank", kRankSql},
    {"around", kAroundSql},
    {"session_rank", withSession(kRankSql, 4)},
    {"session_around", withSession(kAroundSql, 5)},
    {"app_create", "INSERT INTO applications(appid, token, name, created_at) VALUES ($1, $2, $3, $4)"},
    {"app_token", "SELECT token FROM applications WHERE appid = $1"},
    {"app_allow",
     "INSERT INTO application_players(appid, account_id) VALUES ($1, $2) ON CONFLICT DO NOTHING"},
    {"app_allowed", "SELECT 1 FROM application_players WHERE appid = $1 AND account_id = $2"},
    {"recovery_create", "INSERT INTO recovery_tokens(token_hash, account_id, expires_at) VALUES ($1, $2, $3)"},
    {"recovery_account",
     "SELECT account_id FROM recovery_tokens WHERE token_hash = $1 AND NOT used AND expires_at >= $2"},
    {"recovery_consume",
     "UPDATE recovery_tokens SET used = TRUE WHERE token_hash = $1 AND NOT used AND expires_at >= $2 "
     "RETURNING account_id"},
};

#undef CORVALIS_SESSION_FROM
#undef CORVALIS_SESSION_SELECT

// Reading a null as a string would throw, so the nullable columns come through here.
std::optional<std::string> optText(const pqxx::field& f) {
    if (f.is_null()) return std::nullopt;
    return f.as<std::string>();
}

// Expects the order of kAccountCols from column 0. Columns 3 to 5 can be null; the others are
// declared NOT NULL or are the key.
AccountRow readAccount(const pqxx::row& r) {
    AccountRow a;
    a.id = r[0].as<std::string>();
    a.email = r[1].as<std::string>();
    a.emailNorm = r[2].as<std::string>();
    a.username = optText(r[3]);
    a.usernameNorm = optText(r[4]);
    a.displayName = optText(r[5]);
    a.passwordHash = r[6].as<std::string>();
    a.banned = r[7].as<bool>();
    a.createdAt = r[8].as<int64_t>();
    return a;
}

// The account fills columns 0 to 8, then come the title, the expiry and the board version that was
// current when the row was read.
SessionRow readSession(const pqxx::row& r) {
    return SessionRow{readAccount(r), r[9].as<std::string>(), r[10].as<int64_t>(), r[11].as<int64_t>()};
}

// A row of kAroundSql from column `at` on.
AroundRow readAround(const pqxx::row& r, int at) {
    // Six columns are used. The start is 0 for the plain statement and 12 in the joined one,
    // behind the session's twelve. The display name is the one that may be null.
    return {r[at].as<int>(), {r[at + 1].as<std::string>(), optText(r[at + 2]), r[at + 3].as<int64_t>()},
            r[at + 4].as<int64_t>(), r[at + 5].as<int64_t>()};
}

// The server's message carries the name of the violated constraint, and that tells a taken e-mail
// from a taken username. Other clashes, such as a second title with the same id, become
// Field::Other.
[[noreturn]] void mapUnique(const pqxx::unique_violation& e) {
    std::string msg = e.what();
    if (msg.find("accounts_email_key") != std::string::npos) throw Conflict(Conflict::Field::Email, msg);
    if (msg.find("accounts_username_key") != std::string::npos)
        throw Conflict(Conflict::Field::Username, msg);
    throw Conflict(Conflict::Field::Other, msg);
}

// A page of a board, with its bounds in the text (see kGenericPlans): LIMIT and OFFSET as
// parameters would leave the plan guessing how far the scan goes, and it then joins every
// account.
std::string boardPageSql(int64_t start, int64_t count) {
    // The inner query cuts out the page before the join, so at most count accounts are looked up;
    // the join need not keep the order, hence the second ORDER BY. Start 100 and count 50 give
    // places 101 to 150. Equal values are ordered by seq, so whoever reached the value first
    // stands higher. Both numbers are integers and can add nothing but digits and a sign to the
    // text.
    return "SELECT s.account_id, a.display_name, s.value FROM "
           "(SELECT account_id, value, seq FROM player_statistics WHERE title_id = $1 AND name = $2 "
           " ORDER BY value DESC, seq ASC LIMIT " + std::to_string(count) + " OFFSET " + std::to_string(start) + ") s "
           "JOIN accounts a ON a.id = s.account_id ORDER BY s.value DESC, s.seq ASC";
}

// The modes of run(): a write is one transaction, a read runs outside any.
constexpr int kWrite = 0, kRead = 1;

// PostgreSQL plans a prepared statement anew on each call while a plan made for the call's
// values looks cheaper than one for any values: for the rank and around statements that cost
// more (about 1 ms) than running them, with plans no better. Every statement here runs as
// well on its generic plan, so a connection is set once to use it (switching per statement
// cost a round trip at most calls).
constexpr const char* kGenericPlans = "SET plan_cache_mode = force_generic_plan";

// The methods pass their SQL as a lambda to run(), which lends it a connection, commits and
// retries. A lambda can therefore run more than once for one call: what it changes outside itself
// must be reset at its start, as updateStatistics() does. Threads may share one store, because a
// connection belongs to one lease at a time and the pool's state is behind a mutex.
class PgStore final : public Store {
public:
    // Opens no connection; the first call does. A pool size of zero or less counts as one, since
    // otherwise take() could only time out.
    PgStore(std::string url, int pool) : url_(std::move(url)), size_(std::max(1, pool)) {}

    // Brings the schema up to date in one transaction, so a failing step undoes the whole run. The
    // table lock makes servers that start together take turns: the second reads the version after
    // the first has committed and finds nothing left to do. At version 2 with four entries,
    // entries 2 and 3 run and versions 3 and 4 are recorded.
    int migrate() override {
        return run(kWrite, [&](pqxx::transaction_base& w) {
            w.exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
            w.exec("LOCK TABLE schema_version IN EXCLUSIVE MODE");
            int v = w.exec("SELECT coalesce(max(version), 0) FROM schema_version")[0][0].as<int>();
            int target = static_cast<int>(std::size(kPgMigrations));
            for (int i = v; i < target; ++i) {
                w.exec(kPgMigrations[i]);
                w.exec("INSERT INTO schema_version(version) VALUES (" + std::to_string(i + 1) + ")");
            }
            return target;
        });
    }
    // Answers false when the store is unavailable; other errors pass through. With the pool fully
    // leased the answer can take the ten seconds that take() waits.
    bool healthy() override {
        try {
            return run(kRead, [&](pqxx::transaction_base& w) { return !w.exec("SELECT 1").empty(); });
        } catch (const StoreUnavailable&) {
            return false;
        }
    }

    bool titleExists(const std::string& id) override {
        return run(kRead, [&](pqxx::transaction_base& w) { return !w.exec_prepared("title_exists", id).empty(); });
    }
    void createTitle(const std::string& id, const std::string& name, int64_t now) override {
        // The lambda returns 0 because run() keeps its result in a variable, which cannot be void.
        // The other writes without a result do the same.
        run(kWrite, [&](pqxx::transaction_base& w) { w.exec_prepared("title_create", id, name, now); return 0; });
    }
    void createAccount(const AccountRow& a) override {
        run(kWrite, [&](pqxx::transaction_base& w) {
            // Missing optional values travel as empty strings, which the statement turns into
            // nulls, so an empty name and none are stored alike. A taken e-mail or username comes
            // out of run() as a Conflict.
            w.exec_prepared("account_create", a.id, a.email, a.emailNorm, a.username.value_or(""),
                            a.usernameNorm.value_or(""), a.displayName.value_or(""), a.passwordHash,
                            a.createdAt);
            return 0;
        });
    }
    // The match is exact, so the address must already have the form that was stored as email_norm.
    std::optional<AccountRow> accountByEmail(const std::string& emailNorm) override {
        return run(kRead, [&](pqxx::transaction_base& w) -> std::optional<AccountRow> {
            auto r = w.exec_prepared("account_by_email", emailNorm);
            if (r.empty()) return std::nullopt;
            return readAccount(r[0]);
        });
    }
    std::optional<AccountRow> accountById(const std::string& id) override {
        return run(kRead, [&](pqxx::transaction_base& w) -> std::optional<AccountRow> {
            auto r = w.exec_prepared("account_by_id", id);
            if (r.empty()) return std::nullopt;
            return readAccount(r[0]);
        });
    }
    void setPasswordHash(const std::string& id, const std::string& hash) override {
        run(kWrite, [&](pqxx::transaction_base& w) { w.exec_prepared("account_set_hash", id, hash); return 0; });
    }
    // False means that no account has this id.
    bool setBanned(const std::string& id, bool banned) override {
        return run(kWrite, [&](pqxx::transaction_base& w) {
            return w.exec_prepared("account_set_banned", id, banned).affected_rows() > 0;
        });
    }
    void setDisplayName(const std::string& id, const std::string& name) override {
        run(kWrite, [&](pqxx::transaction_base& w) { w.exec_prepared("account_set_display", id, name); return 0; });
        // Board pages show display names, so cached ones are out of date after a rename. The call
        // stands outside run() because the version must move after the commit.
        raiseBoardVersion();
    }
    void createSession(const std::string& tokenHash, const std::string& accountId,
                       const std::string& titleId, int64_t now, int64_t expiresAt) override {
        run(kWrite, [&](pqxx::transaction_base& w) {
            w.exec_prepared("session_create", tokenHash, accountId, titleId, now, expiresAt);
            return 0;
        });
    }
    // An expired session is returned as well until purgeExpired() removes it; the caller has to
    // compare its expiry with the clock.
    std::optional<SessionRow> session(const std::string& tokenHash) override {
        return run(kRead, [&](pqxx::transaction_base& w) -> std::optional<SessionRow> {
            auto r = w.exec_prepared("session_get", tokenHash);
            if (r.empty()) return std::nullopt;
            return readSession(r[0]);
        });
    }
    // The statement also asks that the session is still running at now, so an expired one is not
    // brought back; it gives false, like an unknown token.
    bool extendSession(const std::string& tokenHash, int64_t now, int64_t expiresAt) override {
        return run(kWrite, [&](pqxx::transaction_base& w) {
            return w.exec_prepared("session_extend", tokenHash, now, expiresAt).affected_rows() > 0;
        });
    }
    bool deleteSession(const std::string& tokenHash) override {
        return run(kWrite, [&](pqxx::transaction_base& w) {
            return w.exec_prepared("session_delete", tokenHash).affected_rows() > 0;
        });
    }
    void deleteSessions(const std::string& accountId) override {
        run(kWrite, [&](pqxx::transaction_base& w) { w.exec_prepared("session_delete_account", accountId); return 0; });
    }
    // Sessions are kept for seven days after they expire, which is 604800000 ms, and rate events
    // for one day, so a counting window longer than a day would lose events. Locks and recovery
    // tokens go as soon as their time has passed. The values are integers, so building the text
    // from them needs no quoting.
    void purgeExpired(int64_t now) override {
        run(kWrite, [&](pqxx::transaction_base& w) {
            w.exec("DELETE FROM sessions WHERE expires_at < " + std::to_string(now - 7 * 86400000LL));
            w.exec("DELETE FROM rate_events WHERE at < " + std::to_string(now - 86400000LL));
            w.exec("DELETE FROM rate_locks WHERE until < " + std::to_string(now));
            w.exec("DELETE FROM recovery_tokens WHERE expires_at < " + std::to_string(now));
            return 0;
        });
    }
    // 0 means no lock. A lock that has run out may still be in the table, so the result must be
    // compared with the clock.
    int64_t lockedUntil(const std::string& scope, const std::string& key) override {
        return run(kRead, [&](pqxx::transaction_base& w) -> int64_t {
            auto r = w.exec_prepared("lock_get", scope, key);
            return r.empty() ? 0 : r[0][0].as<int64_t>();
        });
    }
    // The advisory lock comes first and lasts until the commit. Under READ COMMITTED the count
    // then takes a new snapshot, which holds what earlier holders of the lock committed. The new
    // event is inserted before the count and is part of it: with four events already in the window
    // the result is 5. The bound is inclusive, so an event exactly at since counts.
    int recordEvent(const std::string& scope, const std::string& key, int64_t now, int64_t since) override {
        return run(kWrite, [&](pqxx::transaction_base& w) {
            w.exec_prepared("event_serialise", scope, key);
            w.exec_prepared("event_insert", scope, key, now);
            return w.exec_prepared("event_count", scope, key, since)[0][0].as<int>();
        });
    }
    // Replaces the time of an existing lock, even with an earlier one.
    void setLock(const std::string& scope, const std::string& key, int64_t until) override {
        run(kWrite, [&](pqxx::transaction_base& w) { w.exec_prepared("lock_set", scope, key, until); return 0; });
    }
    // Events and lock go in one transaction, so nobody sees the count cleared while the lock still
    // stands.
    void clearEvents(const std::string& scope, const std::string& key) override {
        run(kWrite, [&](pqxx::transaction_base& w) {
            w.exec_prepared("event_clear", scope, key);
            w.exec_prepared("lock_clear", scope, key);
            return 0;
        });
    }
    // The prefix is compared with the start of the key and not through LIKE, so a percent sign or
    // underscore in it has no special meaning. An empty prefix matches every key of the scope.
    void clearEventsWithPrefix(const std::string& scope, const std::string& prefix) override {
        run(kWrite, [&](pqxx::transaction_base& w) {
            w.exec_prepared("event_clear_prefix", scope, prefix);
            w.exec_prepared("lock_clear_prefix", scope, prefix);
            return 0;
        });
    }
    // An empty result means that no rule was set for this statistic; updateStatistics() then falls
    // back to the maximum.
    std::optional<Aggregation> aggregation(const std::string& title, const std::string& stat) override {
        return run(kRead, [&](pqxx::transaction_base& w) -> std::optional<Aggregation> {
            auto r = w.exec_prepared("agg_get", title, stat);
            if (r.empty()) return std::nullopt;
            return parseAggregation(r[0][0].as<std::string>());
        });
    }
    // Holds for later uploads; values already stored are not worked out again.
    void setAggregation(const std::string& title, const std::string& stat, Aggregation a) override {
        run(kWrite, [&](pqxx::transaction_base& w) {
            w.exec_prepared("agg_set", title, stat, std::string(aggregationName(a)));
            return 0;
        });
    }
    std::vector<StatValue> updateStatistics(const std::string& title, const std::string& accountId,
                                            const std::vector<StatUpdate>& updates, int64_t now) override {
        // The entry is inserted or locked, so concurrent uploads of one player never lose or
        // lower a value under READ COMMITTED; the counts change last, in one order for every
        // transaction, so that two of them never wait on each other's count rows.
        bool changed = false;
        auto stored = run(kWrite, [&](pqxx::transaction_base& w) {
            changed = false; // a retried transaction starts again
            std::vector<StatValue> out;
            std::vector<std::pair<std::string, CountDelta>> deltas;
            for (const auto& u : updates) {
                // The rule is read inside the transaction, once per update. A missing or
                // unreadable rule counts as Max.
                auto ar = w.exec_prepared("agg_get", title, u.name);
                Aggregation agg = ar.empty() ? Aggregation::Max
                                             : parseAggregation(ar[0][0].as<std::string>()).value_or(Aggregation::Max);
                std::optional<int64_t> old;
                int64_t v = u.value;
                // A returned row means that the entry is new: old stays empty and v is the
                // uploaded value. No row means that it exists, perhaps because another upload has
                // just committed it; the lock then reads the latest value and holds it until the
                // commit. With Max, a stored 100 and an upload of 80 leave v at 100, stat_set is
                // skipped and the player keeps the place among equals. A name listed twice in
                // updates works too, as the second turn finds the row of the first.
                if (w.exec_prepared("stat_insert", title, u.name, accountId, u.value, now).empty()) {
                    old = w.exec_prepared("stat_lock", title, u.name, accountId)[0][0].as<int64_t>();
                    v = applyAggregation(agg, old, u.value);
                    if (v != *old) w.exec_prepared("stat_set", title, u.name, accountId, v, now);
                }
                changed = changed || !old || v != *old;
                // Gathered here and applied after the loop: all players of a board share its count
                // rows, and a changed one stays locked until the commit, so it should be held
                // briefly.
                for (const auto& d : countDeltas(old, v)) deltas.push_back({u.name, d});
                out.push_back({u.name, v});
            }
            // Sorted by statistic, level and bucket; two transactions that took the same rows in
            // opposite orders would deadlock.
            std::sort(deltas.begin(), deltas.end(), [](const auto& a, const auto& b) {
                return std::tie(a.first, a.second.level, a.second.bucket) <
                       std::tie(b.first, b.second.level, b.second.bucket);
            });
            for (const auto& [name, d] : deltas) w.exec_prepared("count_add", title, name, d.level, d.bucket, d.delta);
            return out;
        });
        // Reached after the commit. An upload that changed nothing leaves the version alone, and
        // with it the boards that are already cached.
        if (changed) raiseBoardVersion();
        return stored;
    }
    std::vector<BoardRow> leaderboard(const std::string& title, const std::string& stat, int64_t start,
                                      int64_t count) override {
        return run(kRead, [&](pqxx::transaction_base& w) {
            std::vector<BoardRow> rows;
            // The page bounds are part of the text, which differs from page to page, so this query
            // is sent with parameters instead of being prepared.
            for (const auto& r : w.exec_params(boardPageSql(start, count), title, stat))
                rows.push_back({r[0].as<std::string>(), optText(r[1]), r[2].as<int64_t>()});
            return rows;
        });
    }
    // Empty when the player has no entry on this board.
    std::optional<RankRow> rank(const std::string& title, const std::string& stat,
                                const std::string& accountId) override {
        return run(kRead, [&](pqxx::transaction_base& w) { return rankIn(w, title, stat, accountId); });
    }
    std::optional<Neighbourhood> neighbourhood(const std::string& title, const std::string& stat,
                                               const std::string& accountId, int64_t reach) override {
        return run(kRead, [&](pqxx::transaction_base& w) {
            std::vector<AroundRow> rows;
            // The rows come in the order the statement gives and are put together outside SQL, by
            // the same function that sessionAndNeighbourhood() uses.
            for (const auto& r : w.exec_prepared("around", title, stat, accountId, reach)) rows.push_back(readAround(r, 0));
            return assembleNeighbourhood(std::move(rows), reach);
        });
    }
    std::pair<std::optional<SessionRow>, std::optional<RankRow>>
    sessionAndRank(const std::string& tokenHash, const std::string& stat, const std::optional<std::string>& player) override {
        return run(kRead, [&](pqxx::transaction_base& w) -> std::pair<std::optional<SessionRow>, std::optional<RankRow>> {
            // Without a player the last argument is true and the SQL takes the session's own
            // account; the empty string just fills the place of $3. An unknown token gives no row,
            // so both halves of the result are empty.
            auto r = w.exec_prepared("session_rank", tokenHash, stat, player.value_or(""), !player);
            if (r.empty()) return {};
            std::optional<RankRow> rank;
            // Column 12 is null when the session exists but the player has no board entry. The two
            // board columns go into RankRow in reverse order, as in rankIn().
            if (!r[0][12].is_null()) rank = RankRow{r[0][13].as<int64_t>(), r[0][12].as<int64_t>()};
            return {readSession(r[0]), rank};
        });
    }
    std::pair<std::optional<SessionRow>, std::optional<Neighbourhood>>
    sessionAndNeighbourhood(const std::string& tokenHash, const std::string& stat,
                            const std::optional<std::string>& player, int64_t reach) override {
        return run(kRead, [&](pqxx::transaction_base& w) -> std::pair<std::optional<SessionRow>, std::optional<Neighbourhood>> {
            auto result = w.exec_prepared("session_around", tokenHash, stat, player.value_or(""), reach, !player);
            if (result.empty()) return {};
            std::vector<AroundRow> rows;
            // Each row repeats the session's columns, so the session is read from the first one. A
            // player without an entry gives a single row with a null in column 12, which is
            // skipped here and leaves the list of rows empty.
            for (const auto& r : result)
                if (!r[12].is_null()) rows.push_back(readAround(r, 12));
            return {readSession(result[0]), assembleNeighbourhood(std::move(rows), reach)};
        });
    }

    void createApplication(const std::string& appid, const std::string& token, const std::string& name,
                           int64_t now) override {
        run(kWrite, [&](pqxx::transaction_base& w) { w.exec_prepared("app_create", appid, token, name, now); return 0; });
    }
    std::optional<std::string> applicationToken(const std::string& appid) override {
        return run(kRead, [&](pqxx::transaction_base& w) -> std::optional<std::string> {
            auto r = w.exec_prepared("app_token", appid);
            if (r.empty()) return std::nullopt;
            return r[0][0].as<std::string>();
        });
    }
    // Allowing the same player twice changes nothing and is no error.
    void allowPlayer(const std::string& appid, const std::string& accountId) override {
        run(kWrite, [&](pqxx::transaction_base& w) { w.exec_prepared("app_allow", appid, accountId); return 0; });
    }
    bool isAllowed(const std::string& appid, const std::string& accountId) override {
        return run(kRead, [&](pqxx::transaction_base& w) { return !w.exec_prepared("app_allowed", appid, accountId).empty(); });
    }
    void createRecoveryToken(const std::string& tokenHash, const std::string& accountId,
                             int64_t expiresAt) override {
        run(kWrite, [&](pqxx::transaction_base& w) {
            w.exec_prepared("recovery_create", tokenHash, accountId, expiresAt);
            return 0;
        });
    }
    // Looks without using the token up, so a later consumeRecoveryToken() can still succeed. A
    // token is valid up to and including its expiry time.
    std::optional<std::string> recoveryTokenAccount(const std::string& tokenHash, int64_t now) override {
        return run(kRead, [&](pqxx::transaction_base& w) -> std::optional<std::string> {
            auto r = w.exec_prepared("recovery_account", tokenHash, now);
            if (r.empty()) return std::nullopt;
            return r[0][0].as<std::string>();
        });
    }
    // Test and mark are one UPDATE. Of two calls with the same token, the second waits for the
    // first one's row lock, then finds the token used and gets an empty result, so a token works
    // once.
    std::optional<std::string> consumeRecoveryToken(const std::string& tokenHash, int64_t now) override {
        return run(kWrite, [&](pqxx::transaction_base& w) -> std::optional<std::string> {
            auto r = w.exec_prepared("recovery_consume", tokenHash, now);
            if (r.empty()) return std::nullopt;
            return r[0][0].as<std::string>();
        });
    }
    // Fills a board with made-up players for measurements. Rows that exist already are skipped, so
    // a second run with a larger count adds the missing ones; a count of zero or less adds none.
    void seedLeaderboard(const std::string& title, const std::string& stat, int64_t count,
                         const std::string& passwordHash, int64_t now) override {
        run(kWrite, [&](pqxx::transaction_base& w) {
            std::string n = std::to_string(count);
            // The id is the letter B and the number as 15 hex digits, so player 255 gets thirteen
            // zeros between the B and FF. The second insert must build the same id, since it
            // refers to these accounts.
            w.exec("INSERT INTO accounts(id, email, email_norm, username, username_norm, display_name, "
                   "password_hash, banned, created_at) SELECT 'B' || lpad(upper(to_hex(i)), 15, '0'), "
                   "'bench' || i || '@bench.example', 'bench' || i || '@bench.example', 'bench' || i, "
                   "'bench' || i, 'bench' || i, " + w.quote(passwordHash) + ", FALSE, " + std::to_string(now) +
                   " FROM generate_series(0, " + n + " - 1) AS i ON CONFLICT DO NOTHING");
            // Spreads the values over 0 to 999999 without a random source, so each run gives the
            // same board: player 1 gets 435761 and player 2 gets 871522. The multiplier has no
            // factor in common with 1000000, so the first million players all differ. The product
            // is computed as numeric, which cannot overflow like a bigint.
            w.exec("INSERT INTO player_statistics(title_id, name, account_id, value, seq, updated_at) "
                   "SELECT " + w.quote(title) + ", " + w.quote(stat) +
                   ", 'B' || lpad(upper(to_hex(i)), 15, '0'), (i::numeric * 2654435761 % 1000000)::bigint, "
                   "nextval('player_statistics_seq'), " + std::to_string(now) +
                   " FROM generate_series(0, " + n + " - 1) AS i ON CONFLICT DO NOTHING");
            // The bulk insert went past count_add, so the board's count rows are dropped and built
            // again, one statement for each level, in the same transaction as the players.
            w.exec_prepared("count_clear", title, stat);
            for (const char* level : {"count_rebuild_0", "count_rebuild_8", "count_rebuild_16", "count_rebuild_24"})
                w.exec_prepared(level, title, stat);
            return 0;
        });
        // Sets the visibility map so deep leaderboard pages are index-only scans.
        run(kRead, [&](pqxx::transaction_base& w) {
            // VACUUM cannot run inside a transaction block, hence the read mode and the separate
            // run() after the commit. Each table has its own call because several statements in
            // one string would form a transaction.
            w.exec("VACUUM ANALYZE player_statistics");
            w.exec("VACUUM ANALYZE accounts");
            w.exec("VACUUM ANALYZE board_counts");
            return 0;
        });
        raiseBoardVersion();
    }

private:
    // The write is committed: a failure here leaves other servers' caches behind for at most
    // BoardCache::kMaxAgeMs, which is better than reporting the committed write as failed.
    void raiseBoardVersion() {
        try {
            // One autocommitted statement is enough, as nextval() is not undone by a rollback
            // anyway. Should run() repeat it, the version merely moves one step further.
            run(kRead, [&](pqxx::transaction_base& w) { return w.exec_prepared("board_version_raise").size(); });
        } catch (const StoreUnavailable&) {
        }
    }

    // Works on the caller's transaction, so it takes no second connection from the pool. The
    // statement's second column goes first into RankRow.
    static std::optional<RankRow> rankIn(pqxx::transaction_base& w, const std::string& title, const std::string& stat,
                                         const std::string& accountId) {
        auto r = w.exec_prepared("rank", title, stat, accountId);
        if (r.empty()) return std::nullopt;
        return RankRow{r[0][1].as<int64_t>(), r[0][0].as<int64_t>()};
    }

    // Makes a connection that is ready for use: statements prepared and plan mode set, both of
    // which last as long as the connection. A failure in any of these steps becomes
    // StoreUnavailable, so callers have one error to handle.
    std::unique_ptr<pqxx::connection> connect() {
        try {
            auto c = std::make_unique<pqxx::connection>(url_);
            for (const auto& [name, sql] : kStatements) c->prepare(name, sql);
            pqxx::nontransaction(*c).exec(kGenericPlans);
            return c;
        } catch (const pqxx::broken_connection& e) {
            throw StoreUnavailable(std::string("postgresql: ") + e.what());
        } catch (const std::exception& e) {
            throw StoreUnavailable(std::string("postgresql: ") + e.what());
        }
    }

    // Holds one place in the pool for the length of an attempt. An open connection goes back to
    // the idle list; a closed one, or none because connect() threw, gives its place up so that a
    // new one can be opened. Either way one waiting thread can go on, so it is woken. The lease
    // must not outlive its store.
    struct Lease {
        PgStore* self;
        std::unique_ptr<pqxx::connection> c;
        ~Lease() {
            std::lock_guard lock(self->mutex_);
            if (c && c->is_open()) self->idle_.push_back(std::move(c));
            else --self->opened_;
            self->cv_.notify_one();
        }
    };

    // Returns an idle connection, or null as leave to open one: the place is already counted in
    // opened_ then, and the caller connects outside the mutex, so that a slow database does not
    // hold up threads returning theirs.
    std::unique_ptr<pqxx::connection> take() {
        std::unique_ptr<pqxx::connection> c;
        {
            std::unique_lock lock(mutex_);
            // The condition is tested again after each wake-up, because another thread may have
            // taken the place in the meantime.
            if (!cv_.wait_for(lock, std::chrono::seconds(10),
                              [&] { return !idle_.empty() || opened_ < size_; }))
                throw StoreUnavailable("postgresql: no connection free");
            if (!idle_.empty()) {
                // The connection returned last is taken first, so under light load the same few
                // stay in use.
                c = std::move(idle_.back());
                idle_.pop_back();
            } else {
                ++opened_;
            }
        }
        return c;
    }

    // Runs f in a transaction; retries deadlocks, and once more on a fresh connection when the
    // leased one turns out broken.
    // mode: kWrite (one READ COMMITTED transaction), kRead (autocommit: one statement or reads
    // that need no common snapshot).
    template <class F>
    auto run(int mode, F&& f) -> decltype(f(std::declval<pqxx::transaction_base&>())) {
        // Counted apart from attempt, so that earlier deadlocks do not use up the one retry on a
        // new connection.
        int brokenRetries = 0;
        for (int attempt = 0;; ++attempt) {
            // Taken anew for each attempt and given back at the end of it. It is declared before
            // the transaction, so the transaction is finished before the connection returns to the
            // pool.
            Lease l{this, take()};
            // Stands outside the try block: when connecting fails, StoreUnavailable goes straight
            // to the caller without another attempt.
            if (!l.c) l.c = connect();
            try {
                if (mode == kRead) {
                    pqxx::nontransaction tx(*l.c);
                    return f(tx);
                }
                pqxx::work tx(*l.c);
                // The result is handed out only after the commit succeeded; a throw before that
                // destroys the transaction, which rolls it back.
                auto r = f(tx);
                tx.commit();
                return r;
            } catch (const pqxx::unique_violation& e) {
                // This handler and the next must stand before the one for sql_error, the base
                // class, which would otherwise catch these errors first.
                mapUnique(e);
            } catch (const pqxx::transaction_rollback&) {
                // When each attempt ends in a rollback, the waits are 1, 2, 4, 8, 16, 32, 64 and
                // 64 ms, 191 ms in all, and the ninth failure is reported. The growing pause lets
                // the other transaction finish.
                if (attempt >= 8) throw StoreUnavailable("postgresql: too many deadlocks");
                std::this_thread::sleep_for(std::chrono::milliseconds(1 << std::min(attempt, 6)));
            } catch (const pqxx::broken_connection& e) {
                // Dropping the connection makes the lease free its place, so the next turn may
                // open a new one. The second broken connection within a call is reported.
                l.c.reset();
                if (++brokenRetries > 1) throw StoreUnavailable(std::string("postgresql: ") + e.what());
            } catch (const pqxx::in_doubt_error& e) {
                // The connection was lost during the commit, so the write may or may not have been
                // stored. It is not repeated: a summed statistic could be added twice.
                l.c.reset();
                throw StoreUnavailable(std::string("postgresql: ") + e.what());
            } catch (const pqxx::sql_error& e) {
                // Admin shutdown and connection failures arrive as sql_error with class 08/57.
                std::string state = e.sqlstate();
                // rfind from position 0 tests how the code begins, so 08006 and 57P01 both match.
                // These cases share the single retry with broken connections.
                if (state.rfind("08", 0) == 0 || state.rfind("57", 0) == 0) {
                    l.c.reset();
                    if (++brokenRetries > 1) throw StoreUnavailable(std::string("postgresql: ") + e.what());
                    continue;
                }
                // Other SQL errors are the statement's own and would come again, so they go to the
                // caller while the connection, if still open, returns to the pool.
                throw;
            }
        }
    }

    std::string url_;
    int size_;
    // Guards idle_ and opened_; cv_ is signalled when a lease ends.
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    // Connections leased, idle or about to be opened. take() raises it only while it is below
    // size_, so it never exceeds the pool size.
    int opened_ = 0;
};

} // namespace

// Does not touch the database, so a wrong URL or a server that is down shows at the first call and
// not here.
std::unique_ptr<Store> openPgStore(const std::string& url, int poolSize) {
    return std::make_unique<PgStore>(url, poolSize);
}

} // namespace corvalis::server
