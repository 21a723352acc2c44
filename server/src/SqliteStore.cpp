// SQLite back-end: one file in WAL mode, STRICT tables, one writer connection behind a mutex
// and a pool of reader connections.

#include "BoardCounts.h"
#include "Config.h"
#include "Store.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace corvalis::server {

// Turns the stored or configured word into the enum. "highest" is accepted as another spelling of
// "max"; other text, including another letter case, gives nullopt, so the caller picks the
// fallback.
std::optional<Aggregation> parseAggregation(const std::string& s) {
    if (s == "max" || s == "highest") return Aggregation::Max;
    if (s == "last") return Aggregation::Last;
    if (s == "sum") return Aggregation::Sum;
    return std::nullopt;
}

// The words written to statistic_definitions. They must stay within that table's CHECK list and be
// words parseAggregation reads back.
const char* aggregationName(Aggregation a) {
    switch (a) {
    case Aggregation::Max: return "max";
    case Aggregation::Last: return "last";
    case Aggregation::Sum: return "sum";
    }
    return "max";
}

// Combines a stored value with a new one; with nothing stored yet, the new value is taken as it
// is. For Max, old 50 and incoming 30 give 50; for Last they give 30; for Sum, 80.
int64_t applyAggregation(Aggregation a, std::optional<int64_t> old, int64_t incoming) {
    if (!old) return incoming;
    switch (a) {
    case Aggregation::Max: return std::max(*old, incoming);
    case Aggregation::Last: return incoming;
    case Aggregation::Sum: { // saturates in the 32-bit range the game reads
        constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        // Both operands are clamped before adding, so the 64-bit sum cannot overflow, and the
        // result is clamped again. Old 2147483000 plus 1000 would be 2147484000 and becomes
        // 2147483647.
        return std::clamp<int64_t>(std::clamp(*old, lo, hi) + std::clamp(incoming, lo, hi), lo, hi);
    }
    }
    return incoming;
}

// Any backend value other than "postgresql" selects SQLite.
std::unique_ptr<Store> openStore(const Config& c) {
    if (c.backend == "postgresql") return openPgStore(c.postgresUrl, c.poolSize);
    return openSqliteStore(c.resolve(c.sqlitePath).string(), c.sqliteSynchronous, c.poolSize);
}

namespace {

// Entry i takes the schema from version i to i + 1, and migrate() runs just the entries beyond the
// version stored in the file. Append new steps at the end: editing or reordering one that a
// database has already run has no effect there. In board_counts a row of level L counts the values
// whose value >> L equals the bucket, so value 1000 is in bucket 1000 at level 0, 3 at level 8 and
// 0 at levels 16 and 24.
const char* const kMigrations[] = {
    // 1: initial schema
    R"SQL(
CREATE TABLE titles(
    id TEXT PRIMARY KEY, name TEXT NOT NULL, created_at INTEGER NOT NULL) STRICT;
CREATE TABLE accounts(
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    email_norm TEXT NOT NULL CONSTRAINT accounts_email_key UNIQUE,
    username TEXT,
    username_norm TEXT CONSTRAINT accounts_username_key UNIQUE,
    display_name TEXT,
    password_hash TEXT NOT NULL,
    banned INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL) STRICT;
CREATE TABLE sessions(
    token_hash TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    title_id TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL) STRICT;
CREATE INDEX sessions_account ON sessions(account_id);
CREATE INDEX sessions_expiry ON sessions(expires_at);
CREATE TABLE statistic_definitions(
    title_id TEXT NOT NULL, name TEXT NOT NULL,
    aggregation TEXT NOT NULL CHECK (aggregation IN ('max', 'last', 'sum')),
    PRIMARY KEY (title_id, name)) STRICT;
CREATE TABLE player_statistics(
    title_id TEXT NOT NULL, name TEXT NOT NULL,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    value INTEGER NOT NULL, seq INTEGER NOT NULL, updated_at INTEGER NOT NULL,
    PRIMARY KEY (title_id, name, account_id)) STRICT;
CREATE INDEX player_statistics_board ON player_statistics(title_id, name, value DESC, seq);
CREATE INDEX player_statistics_seq ON player_statistics(seq);
CREATE TABLE rate_events(scope TEXT NOT NULL, key TEXT NOT NULL, at INTEGER NOT NULL) STRICT;
CREATE INDEX rate_events_key ON rate_events(scope, key, at);
CREATE INDEX rate_events_at ON rate_events(at);
CREATE TABLE rate_locks(scope TEXT NOT NULL, key TEXT NOT NULL, until INTEGER NOT NULL,
    PRIMARY KEY (scope, key)) STRICT;
CREATE TABLE applications(
    appid TEXT PRIMARY KEY, token TEXT NOT NULL, name TEXT NOT NULL,
    created_at INTEGER NOT NULL) STRICT;
CREATE TABLE application_players(
    appid TEXT NOT NULL REFERENCES applications(appid) ON DELETE CASCADE,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    PRIMARY KEY (appid, account_id)) STRICT;
CREATE TABLE recovery_tokens(
    token_hash TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0) STRICT;
)SQL",
    // 2: a covering index for deep leaderboard pages (the offset walks the index only)
    R"SQL(
DROP INDEX player_statistics_board;
CREATE INDEX player_statistics_board ON player_statistics(title_id, name, value DESC, seq, account_id);
)SQL",
    // 3: entries per value bucket, for ranks (see BoardCounts.h)
    R"SQL(
CREATE TABLE board_counts(
    title_id TEXT NOT NULL, name TEXT NOT NULL, level INTEGER NOT NULL, bucket INTEGER NOT NULL,
    n INTEGER NOT NULL, PRIMARY KEY (title_id, name, level, bucket)) STRICT, WITHOUT ROWID;
INSERT INTO board_counts SELECT title_id, name, 0, value, count(*) FROM player_statistics GROUP BY title_id, name, value;
INSERT INTO board_counts SELECT title_id, name, 8, value >> 8, count(*) FROM player_statistics GROUP BY title_id, name, value >> 8;
INSERT INTO board_counts SELECT title_id, name, 16, value >> 16, count(*) FROM player_statistics GROUP BY title_id, name, value >> 16;
INSERT INTO board_counts SELECT title_id, name, 24, value >> 24, count(*) FROM player_statistics GROUP BY title_id, name, value >> 24;
)SQL",
    // 4: the version of the boards (see SessionRow::boardVersion)
    R"SQL(
CREATE TABLE board_version(version INTEGER NOT NULL) STRICT;
INSERT INTO board_version VALUES (1);
)SQL",
};

// Turns an SQLite error into one of the store's exceptions. The message must be read before
// another call on the connection replaces it.
[[noreturn]] void fail(sqlite3* db, int rc, const char* what) {
    std::string msg = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // The low byte of an extended code is its primary code: a UNIQUE violation is 2067, and 2067 &
    // 0xff is 19, SQLITE_CONSTRAINT.
    int primary = rc & 0xff;
    if (primary == SQLITE_CONSTRAINT) {
        // SQLite names the table and column in a uniqueness message, not the constraint, so
        // renaming these columns means changing these strings too.
        if (msg.find("accounts.email_norm") != std::string::npos)
            throw Conflict(Conflict::Field::Email, msg);
        if (msg.find("accounts.username_norm") != std::string::npos)
            throw Conflict(Conflict::Field::Username, msg);
        // Covers the other constraints, such as a duplicate primary key or a foreign key with no
        // parent row.
        throw Conflict(Conflict::Field::Other, msg);
    }
    throw StoreUnavailable(msg);
}

// A short-lived loan of a prepared statement that the Conn cache owns. A temporary Stmt lives to
// the end of the full expression, so prepare(...).bind(...).run() works as one chain and resets
// the statement afterwards.
class Stmt {
public:
    Stmt(sqlite3* db, sqlite3_stmt* s) : db_(db), s_(s) {}
    ~Stmt() {
        // A SELECT that is not stepped to its end keeps its read snapshot open until it is reset.
        // Without this, a pooled reader could go on seeing old data, and the cached statement
        // could not take new bindings.
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    // A copy would reset the shared statement while the other object was still using it. prepare()
    // can still return a Stmt by value, because C++17 builds the result in place.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so callers may bind temporaries.
        // Parameters count from 1, while the result columns below count from 0.
        check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // An empty optional is stored as NULL, which is not the same as an empty string.
    Stmt& bind(int i, const std::optional<std::string>& v) {
        if (!v) check(sqlite3_bind_null(s_, i));
        else bind(i, *v);
        return *this;
    }
    Stmt& bind(int i, int64_t v) {
        check(sqlite3_bind_int64(s_, i, v));
        return *this;
    }
    // true: a row is ready
    bool step() {
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // A lock still held after the busy timeout also ends here and is thrown as
        // StoreUnavailable.
        fail(db_, sqlite3_extended_errcode(db_), "step");
    }
    // Steps to the end and drops any rows; meant for statements run for their effect.
    void run() {
        while (step()) {}
    }
    // A NULL column reads as 0 here, so use null() first where the two must be told apart.
    int64_t i64(int c) { return sqlite3_column_int64(s_, c); }
    bool null(int c) { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
    std::string text(int c) {
        // The text is fetched before its length, because sqlite3_column_text may convert the value
        // and so change the byte count. NULL becomes an empty string; optText keeps the
        // difference.
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(s_, c));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, c))) : std::string();
    }
    std::optional<std::string> optText(int c) {
        // The type is tested before the text is read, since SQLite leaves the column type
        // undefined after a conversion.
        if (null(c)) return std::nullopt;
        return text(c);
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail(db_, rc, "bind");
    }
    sqlite3* db_;
    sqlite3_stmt* s_;
};

// One SQLite connection with its cache of prepared statements. It has no locking of its own, so
// just one thread at a time may use it: the writer is covered by writeMutex_, and a reader belongs
// to the thread that took it from the pool.
class Conn {
public:
    Conn(const std::string& path, bool writer, const std::string& sync) {
        // NOMUTEX switches off SQLite's lock on each connection, as the store already keeps a
        // connection to one thread. Readers do not get CREATE, so the writer has to have made the
        // file first.
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (writer ? SQLITE_OPEN_CREATE : 0);
        int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
        // A failed open usually still hands back a handle, which holds the message and has to be
        // closed. It is null when SQLite had no memory for one; then the text comes from rc, and
        // closing null does nothing.
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw StoreUnavailable("cannot open " + path + ": " + msg);
        }
        // A statement that meets another connection's lock retries for up to 5000 ms before it
        // fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        // Foreign key checks are a setting of each connection, and the ON DELETE CASCADE clauses
        // work only where it is on.
        exec("PRAGMA foreign_keys=ON");
        if (writer) {
            // WAL mode is recorded in the database file, so readers pick it up without setting it.
            exec("PRAGMA journal_mode=WAL");
            // Anything but "normal" means FULL. In WAL mode, NORMAL can lose the latest commits on
            // a power cut but does not corrupt the file.
            exec("PRAGMA synchronous=" + std::string(sync == "normal" ? "NORMAL" : "FULL"));
        }
    }
    ~Conn() {
        // Statements go first, because sqlite3_close refuses to close a connection that still has
        // some.
        for (auto& [sql, s] : cache_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    // Runs a whole script of several statements, which the migrations need; prepare() compiles
    // just the first statement of its text.
    void exec(const std::string& sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            std::string msg = err ? err : "";
            // The message buffer is the caller's to free, so its text is copied first.
            sqlite3_free(err);
            if ((rc & 0xff) == SQLITE_CONSTRAINT) fail(db_, rc, "exec");
            throw StoreUnavailable("sqlite: " + msg);
        }
    }
    // Looks the statement up by the address of the SQL, not by its text. The pointer must
    // therefore keep the same text for the life of the connection: a literal or a static string
    // will do, a string built on each call will not. Two live Stmt objects for the same SQL on one
    // connection would share one handle and disturb each other.
    Stmt prepare(const char* sql) {
        auto it = cache_.find(sql);
        if (it == cache_.end()) {
            sqlite3_stmt* s = nullptr;
            int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
            if (rc != SQLITE_OK) fail(db_, rc, "prepare");
            it = cache_.emplace(sql, s).first;
        }
        return Stmt(db_, it->second);
    }
    // Rows touched by the latest INSERT, UPDATE or DELETE on this connection; read it before
    // running another one.
    int changes() { return sqlite3_changes(db_); }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> cache_;
};

// Reads by position, so each query passed here must start with the same nine columns in this
// order, as kAccountCols and kSessionSql do. Columns added for other uses go after them.
AccountRow readAccount(Stmt& s) {
    AccountRow a;
    a.id = s.text(0);
    a.email = s.text(1);
    a.emailNorm = s.text(2);
    a.username = s.optText(3);
    a.usernameNorm = s.optText(4);
    a.displayName = s.optText(5);
    a.passwordHash = s.text(6);
    a.banned = s.i64(7) != 0;
    a.createdAt = s.i64(8);
    return a;
}

constexpr const char* kAccountCols =
    "id, email, email_norm, username, username_norm, display_name, password_hash, banned, created_at";

// The board version comes from a subquery, so one lookup returns the session, its account and the
// version from the same snapshot.
constexpr const char* kSessionSql =
    "SELECT a.id, a.email, a.email_norm, a.username, a.username_norm, a.display_name, a.password_hash, a.banned, "
    "a.created_at, s.title_id, s.expires_at, (SELECT version FROM board_version) "
    "FROM sessions s JOIN accounts a ON a.id = s.account_id WHERE s.token_hash = ?";

// Inside the write that changes a board, so readers see the new version with the new rows.
constexpr const char* kRaiseBoardVersionSql = "UPDATE board_version SET version = version + 1";

// Each public operation is a callback handed to read() or write(). Writes queue for the one writer
// and are atomic; reads run in parallel on pooled connections without an explicit transaction, so
// each statement sees its own snapshot. The reads here use a single statement each; one that
// needed two consistent statements would have to open a transaction.
class SqliteStore final : public Store {
public:
    // At least one reader is allowed, because with a limit of 0 read() would wait for ever.
    SqliteStore(std::string path, std::string sync, int readers)
        : path_(std::move(path)), sync_(std::move(sync)), readerCount_(std::max(1, readers)) {
        // Opening the writer now creates the file and sets WAL before a reader opens it, and makes
        // a bad path fail at construction.
        writer_ = std::make_unique<Conn>(path_, true, sync_);
    }

    // Brings the schema up to date in a single transaction, so a failing step undoes the whole
    // run. A file at version 2 runs entries 2 and 3, records versions 3 and 4, and returns 4.
    int migrate() override {
        return write([&](Conn& c) {
            c.exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL) STRICT");
            int v = 0;
            {
                // max() over an empty table is NULL, which coalesce turns into 0 for a new file.
                // The inner block ends this SELECT before the scripts run, since SQLite will not
                // drop an index while a read on the same connection is unfinished.
                auto s = c.prepare("SELECT coalesce(max(version), 0) FROM schema_version");
                if (s.step()) v = static_cast<int>(s.i64(0));
            }
            int target = static_cast<int>(std::size(kMigrations));
            for (int i = v; i < target; ++i) {
                c.exec(kMigrations[i]);
                auto s = c.prepare("INSERT INTO schema_version(version) VALUES (?)");
                s.bind(1, static_cast<int64_t>(i + 1)).run();
            }
            return target;
        });
    }

    // Goes through the reader pool like any read, so it can wait while all the readers are busy. A
    // failure to open or step a reader becomes false instead of an exception.
    bool healthy() override {
        try {
            return read([&](Conn& c) {
                auto s = c.prepare("SELECT 1");
                return s.step();
            });
        } catch (const StoreUnavailable&) {
            return false;
        }
    }

    bool titleExists(const std::string& id) override {
        return read([&](Conn& c) {
            auto s = c.prepare("SELECT 1 FROM titles WHERE id = ?");
            return s.bind(1, id).step();
        });
    }
    void createTitle(const std::string& id, const std::string& name, int64_t now) override {
        write([&](Conn& c) {
            auto s = c.prepare("INSERT INTO titles(id, name, created_at) VALUES (?, ?, ?)");
            s.bind(1, id).bind(2, name).bind(3, now).run();
            // write() keeps the callback's result in a variable, so a callback cannot return void;
            // this 0 is not used.
            return 0;
        });
    }

    // Does not look for duplicates first but relies on the UNIQUE columns, which leaves no gap
    // between check and insert. A taken email or username arrives as Conflict with the matching
    // field. UNIQUE lets NULL repeat, so many accounts may have no username.
    void createAccount(const AccountRow& a) override {
        write([&](Conn& c) {
            auto s = c.prepare("INSERT INTO accounts(id, email, email_norm, username, username_norm, "
                               "display_name, password_hash, banned, created_at) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            s.bind(1, a.id).bind(2, a.email).bind(3, a.emailNorm).bind(4, a.username)
                .bind(5, a.usernameNorm).bind(6, a.displayName).bind(7, a.passwordHash)
                .bind(8, static_cast<int64_t>(a.banned)).bind(9, a.createdAt).run();
            return 0;
        });
    }
    std::optional<AccountRow> accountByEmail(const std::string& emailNorm) override {
        return read([&](Conn& c) -> std::optional<AccountRow> {
            // Static, so that the text keeps one address and prepare() finds its cached statement
            // again.
            static const std::string sql =
                std::string("SELECT ") + kAccountCols + " FROM accounts WHERE email_norm = ?";
            auto s = c.prepare(sql.c_str());
            if (!s.bind(1, emailNorm).step()) return std::nullopt;
            return readAccount(s);
        });
    }
    std::optional<AccountRow> accountById(const std::string& id) override {
        return read([&](Conn& c) -> std::optional<AccountRow> {
            static const std::string sql =
                std::string("SELECT ") + kAccountCols + " FROM accounts WHERE id = ?";
            auto s = c.prepare(sql.c_str());
            if (!s.bind(1, id).step()) return std::nullopt;
            return readAccount(s);
        });
    }
    // An unknown id changes nothing and is not reported.
    void setPasswordHash(const std::string& id, const std::string& hash) override {
        write([&](Conn& c) {
            c.prepare("UPDATE accounts SET password_hash = ? WHERE id = ?").bind(1, hash).bind(2, id).run();
            return 0;
        });
    }
    bool setBanned(const std::string& id, bool banned) override {
        return write([&](Conn& c) {
            c.prepare("UPDATE accounts SET banned = ? WHERE id = ?")
                .bind(1, static_cast<int64_t>(banned)).bind(2, id).run();
            // SQLite counts the rows matched, even if the value was already the same, so true
            // means that the account exists.
            return c.changes() > 0;
        });
    }
    void setDisplayName(const std::string& id, const std::string& name) override {
        write([&](Conn& c) {
            c.prepare("UPDATE accounts SET display_name = ? WHERE id = ?").bind(1, name).bind(2, id).run();
            // Leaderboard rows show the display name, so a new name changes the boards as much as
            // a new score does.
            c.prepare(kRaiseBoardVersionSql).run();
            return 0;
        });
    }

    // An unknown account or a repeated token hash is thrown as Conflict. title_id has no foreign
    // key, so the title is not checked here.
    void createSession(const std::string& tokenHash, const std::string& accountId,
                       const std::string& titleId, int64_t now, int64_t expiresAt) override {
        write([&](Conn& c) {
            c.prepare("INSERT INTO sessions(token_hash, account_id, title_id, created_at, expires_at) "
                      "VALUES (?, ?, ?, ?, ?)")
                .bind(1, tokenHash).bind(2, accountId).bind(3, titleId).bind(4, now).bind(5, expiresAt)
                .run();
            return 0;
        });
    }
    // Returns the row even when the session has expired or the account is banned; the caller has
    // to check expires_at and banned.
    std::optional<SessionRow> session(const std::string& tokenHash) override {
        return read([&](Conn& c) -> std::optional<SessionRow> {
            auto s = c.prepare(kSessionSql);
            if (!s.bind(1, tokenHash).step()) return std::nullopt;
            // readAccount takes columns 0 to 8; the title, the expiry and the board version follow
            // as 9 to 11.
            return SessionRow{readAccount(s), s.text(9), s.i64(10), s.i64(11)};
        });
    }
    bool extendSession(const std::string& tokenHash, int64_t now, int64_t expiresAt) override {
        return write([&](Conn& c) {
            // The expiry test is part of the UPDATE, so an expired session cannot be revived. One
            // that ends exactly at now counts as expired, and false covers both expired and
            // unknown tokens.
            c.prepare("UPDATE sessions SET expires_at = ? WHERE token_hash = ? AND expires_at > ?")
                .bind(1, expiresAt).bind(2, tokenHash).bind(3, now).run();
            return c.changes() > 0;
        });
    }
    bool deleteSession(const std::string& tokenHash) override {
        return write([&](Conn& c) {
            c.prepare("DELETE FROM sessions WHERE token_hash = ?").bind(1, tokenHash).run();
            return c.changes() > 0;
        });
    }
    void deleteSessions(const std::string& accountId) override {
        write([&](Conn& c) {
            c.prepare("DELETE FROM sessions WHERE account_id = ?").bind(1, accountId).run();
            return 0;
        });
    }
    // Times are in milliseconds, 86400000 to a day. Sessions stay for seven days after they expire
    // and rate events for one day, so a counting window passed to recordEvent should not be longer
    // than a day.
    void purgeExpired(int64_t now) override {
        write([&](Conn& c) {
            c.prepare("DELETE FROM sessions WHERE expires_at < ?").bind(1, now - 7 * 86400000LL).run();
            c.prepare("DELETE FROM rate_events WHERE at < ?").bind(1, now - 86400000LL).run();
            c.prepare("DELETE FROM rate_locks WHERE until < ?").bind(1, now).run();
            // The strict < keeps a token that expires exactly at now, which the recovery queries
            // still accept.
            c.prepare("DELETE FROM recovery_tokens WHERE expires_at < ?").bind(1, now).run();
            return 0;
        });
    }

    // Gives 0 when there is no lock. A lock that has run out may still be returned until
    // purgeExpired removes it, so compare the result with the current time.
    int64_t lockedUntil(const std::string& scope, const std::string& key) override {
        return read([&](Conn& c) -> int64_t {
            auto s = c.prepare("SELECT until FROM rate_locks WHERE scope = ? AND key = ?");
            if (!s.bind(1, scope).bind(2, key).step()) return 0;
            return s.i64(0);
        });
    }
    // Inserts and counts in one transaction, so the count includes this event and parallel callers
    // each get their own number. With events at 100 and 200, now 300 and since 150, the result is
    // 2.
    int recordEvent(const std::string& scope, const std::string& key, int64_t now,
                    int64_t since) override {
        return write([&](Conn& c) {
            c.prepare("INSERT INTO rate_events(scope, key, at) VALUES (?, ?, ?)")
                .bind(1, scope).bind(2, key).bind(3, now).run();
            auto s = c.prepare("SELECT count(*) FROM rate_events WHERE scope = ? AND key = ? AND at >= ?");
            s.bind(1, scope).bind(2, key).bind(3, since).step();
            return static_cast<int>(s.i64(0));
        });
    }
    // Replaces an existing lock even when the new time is earlier.
    void setLock(const std::string& scope, const std::string& key, int64_t until) override {
        write([&](Conn& c) {
            c.prepare("INSERT INTO rate_locks(scope, key, until) VALUES (?, ?, ?) "
                      "ON CONFLICT(scope, key) DO UPDATE SET until = excluded.until")
                .bind(1, scope).bind(2, key).bind(3, until).run();
            return 0;
        });
    }
    // Drops the lock together with the events, so the key starts again from nothing.
    void clearEvents(const std::string& scope, const std::string& key) override {
        write([&](Conn& c) {
            c.prepare("DELETE FROM rate_events WHERE scope = ? AND key = ?").bind(1, scope).bind(2, key).run();
            c.prepare("DELETE FROM rate_locks WHERE scope = ? AND key = ?").bind(1, scope).bind(2, key).run();
            return 0;
        });
    }

    void clearEventsWithPrefix(const std::string& scope, const std::string& prefix) override {
        write([&](Conn& c) {
            // Comparing with substr takes the prefix literally, where LIKE would treat % and _ as
            // wildcards and ignore ASCII case. The prefix appears twice, hence the numbered
            // parameters. An empty prefix matches every key in the scope.
            c.prepare("DELETE FROM rate_events WHERE scope = ?1 AND substr(key, 1, length(?2)) = ?2")
                .bind(1, scope).bind(2, prefix).run();
            c.prepare("DELETE FROM rate_locks WHERE scope = ?1 AND substr(key, 1, length(?2)) = ?2")
                .bind(1, scope).bind(2, prefix).run();
            return 0;
        });
    }

    std::optional<Aggregation> aggregation(const std::string& title, const std::string& stat) override {
        return read([&](Conn& c) { return aggregationIn(c, title, stat); });
    }
    // Affects later updates only; values already stored are not worked out again.
    void setAggregation(const std::string& title, const std::string& stat, Aggregation a) override {
        write([&](Conn& c) {
            c.prepare("INSERT INTO statistic_definitions(title_id, name, aggregation) VALUES (?, ?, ?) "
                      "ON CONFLICT(title_id, name) DO UPDATE SET aggregation = excluded.aggregation")
                .bind(1, title).bind(2, stat).bind(3, std::string(aggregationName(a))).run();
            return 0;
        });
    }
    // Applies the whole list in one transaction and returns one value for each update, in the same
    // order, including those that changed nothing. If a name occurs twice, the second update
    // builds on the result of the first.
    std::vector<StatValue> updateStatistics(const std::string& title, const std::string& accountId,
                                            const std::vector<StatUpdate>& updates,
                                            int64_t now) override {
        return write([&](Conn& c) {
            std::vector<StatValue> out;
            bool changed = false;
            int64_t seq = 0;
            {
                // seq orders equal values: the lower one got there first. It continues from the
                // highest number over all the boards, which needs no separate counter because only
                // one write runs at a time.
                auto s = c.prepare("SELECT coalesce(max(seq), 0) FROM player_statistics");
                s.step();
                seq = s.i64(0);
            }
            for (const auto& u : updates) {
                // A statistic without a definition is treated as Max.
                Aggregation agg = aggregationIn(c, title, u.name).value_or(Aggregation::Max);
                std::optional<int64_t> old;
                {
                    auto s = c.prepare("SELECT value FROM player_statistics "
                                       "WHERE title_id = ? AND name = ? AND account_id = ?");
                    if (s.bind(1, title).bind(2, u.name).bind(3, accountId).step()) old = s.i64(0);
                }
                int64_t v = applyAggregation(agg, old, u.value);
                // An unchanged value is not written, so the player keeps their seq and with it
                // their place among ties. A stored 500 with an incoming 400 under Max stays 500
                // with its old seq.
                if (!old || v != *old) {
                    c.prepare("INSERT INTO player_statistics(title_id, name, account_id, value, seq, "
                              "updated_at) VALUES (?, ?, ?, ?, ?, ?) "
                              "ON CONFLICT(title_id, name, account_id) DO UPDATE SET "
                              "value = excluded.value, seq = excluded.seq, updated_at = excluded.updated_at")
                        .bind(1, title).bind(2, u.name).bind(3, accountId).bind(4, v).bind(5, ++seq)
                        .bind(6, now).run();
                    // Keeps board_counts in step with the row just written. This has to be in the
                    // same transaction, as the counts serve to work out ranks. Each delta is added
                    // to an existing bucket or starts a new one.
                    for (const auto& d : countDeltas(old, v))
                        c.prepare("INSERT INTO board_counts(title_id, name, level, bucket, n) VALUES (?, ?, ?, ?, ?) "
                                  "ON CONFLICT(title_id, name, level, bucket) DO UPDATE SET n = n + excluded.n")
                            .bind(1, title).bind(2, u.name).bind(3, static_cast<int64_t>(d.level))
                            .bind(4, d.bucket).bind(5, d.delta).run();
                    changed = true;
                }
                out.push_back({u.name, v});
            }
            // Raised once per call, however many statistics changed, and not at all if none did.
            if (changed) c.prepare(kRaiseBoardVersionSql).run();
            return out;
        });
    }
    std::vector<BoardRow> leaderboard(const std::string& title, const std::string& stat,
                                      int64_t start, int64_t count) override {
        return read([&](Conn& c) {
            std::vector<BoardRow> rows;
            // The inner query picks the page from the index alone, so the join looks up names just
            // for the rows returned. The outer ORDER BY is needed because a join does not promise
            // to keep the inner order.
            auto s = c.prepare("SELECT s.account_id, a.display_name, s.value FROM "
                               "(SELECT account_id, value, seq FROM player_statistics "
                               " WHERE title_id = ? AND name = ? ORDER BY value DESC, seq ASC LIMIT ? OFFSET ?) s "
                               "JOIN accounts a ON a.id = s.account_id ORDER BY s.value DESC, s.seq ASC");
            // LIMIT comes before OFFSET in the SQL, so count is bound before start. start is
            // zero-based: start 20 with count 10 gives places 21 to 30.
            s.bind(1, title).bind(2, stat).bind(3, count).bind(4, start);
            while (s.step()) rows.push_back({s.text(0), s.optText(1), s.i64(2)});
            return rows;
        });
    }

    std::optional<RankRow> rank(const std::string& title, const std::string& stat,
                                const std::string& accountId) override {
        return read([&](Conn& c) { return rankIn(c, title, stat, accountId); });
    }
    std::optional<Neighbourhood> neighbourhood(const std::string& title, const std::string& stat,
                                               const std::string& accountId, int64_t reach) override {
        return read([&](Conn& c) {
            // One statement fetches all the rows, so the player and those around them come from
            // the same snapshot even while scores are being written.
            auto s = c.prepare(kAroundSql);
            s.bind(1, title).bind(2, stat).bind(3, accountId).bind(4, reach);
            std::vector<AroundRow> rows;
            while (s.step())
                rows.push_back({static_cast<int>(s.i64(0)), {s.text(1), s.optText(2), s.i64(3)}, s.i64(4), s.i64(5)});
            return assembleNeighbourhood(std::move(rows), reach);
        });
    }

    // An appid already in use is thrown as Conflict.
    void createApplication(const std::string& appid, const std::string& token, const std::string& name,
                           int64_t now) override {
        write([&](Conn& c) {
            c.prepare("INSERT INTO applications(appid, token, name, created_at) VALUES (?, ?, ?, ?)")
                .bind(1, appid).bind(2, token).bind(3, name).bind(4, now).run();
            return 0;
        });
    }
    std::optional<std::string> applicationToken(const std::string& appid) override {
        return read([&](Conn& c) -> std::optional<std::string> {
            auto s = c.prepare("SELECT token FROM applications WHERE appid = ?");
            if (!s.bind(1, appid).step()) return std::nullopt;
            return s.text(0);
        });
    }
    void allowPlayer(const std::string& appid, const std::string& accountId) override {
        write([&](Conn& c) {
            // Allowing a player twice does no harm. DO NOTHING covers just the duplicate; an
            // unknown application or account still breaks a foreign key and throws Conflict.
            c.prepare("INSERT INTO application_players(appid, account_id) VALUES (?, ?) "
                      "ON CONFLICT DO NOTHING")
                .bind(1, appid).bind(2, accountId).run();
            return 0;
        });
    }
    bool isAllowed(const std::string& appid, const std::string& accountId) override {
        return read([&](Conn& c) {
            auto s = c.prepare("SELECT 1 FROM application_players WHERE appid = ? AND account_id = ?");
            return s.bind(1, appid).bind(2, accountId).step();
        });
    }

    void createRecoveryToken(const std::string& tokenHash, const std::string& accountId,
                             int64_t expiresAt) override {
        write([&](Conn& c) {
            c.prepare("INSERT INTO recovery_tokens(token_hash, account_id, expires_at) VALUES (?, ?, ?)")
                .bind(1, tokenHash).bind(2, accountId).bind(3, expiresAt).run();
            return 0;
        });
    }
    // Checks a token without using it up. Another request may consume it right after, so an action
    // that depends on the token must go through consumeRecoveryToken.
    std::optional<std::string> recoveryTokenAccount(const std::string& tokenHash, int64_t now) override {
        return read([&](Conn& c) -> std::optional<std::string> {
            auto s = c.prepare("SELECT account_id FROM recovery_tokens "
                               "WHERE token_hash = ? AND used = 0 AND expires_at >= ?");
            if (!s.bind(1, tokenHash).bind(2, now).step()) return std::nullopt;
            return s.text(0);
        });
    }
    // Checks and marks the token inside one write transaction, so of two requests with the same
    // token just one gets the account. Unknown, used and expired tokens all give nullopt.
    std::optional<std::string> consumeRecoveryToken(const std::string& tokenHash, int64_t now) override {
        return write([&](Conn& c) -> std::optional<std::string> {
            std::optional<std::string> acct;
            {
                auto s = c.prepare("SELECT account_id FROM recovery_tokens "
                                   "WHERE token_hash = ? AND used = 0 AND expires_at >= ?");
                if (s.bind(1, tokenHash).bind(2, now).step()) acct = s.text(0);
            }
            if (acct)
                c.prepare("UPDATE recovery_tokens SET used = 1 WHERE token_hash = ?").bind(1, tokenHash).run();
            return acct;
        });
    }

    // Fills a board with generated accounts and scores. Accounts and scores that already exist are
    // left as they are, so it can be run again.
    void seedLeaderboard(const std::string& title, const std::string& stat, int64_t count,
                         const std::string& passwordHash, int64_t now) override {
        const int64_t batch = 20000;
        // Each batch is its own transaction, which lets other writers in between. A count of 50000
        // makes three: 0 to 19999, 20000 to 39999 and 40000 to 49999.
        for (int64_t base = 0; base < count; base += batch) {
            write([&](Conn& c) {
                int64_t seq = 0;
                {
                    // Read again for each batch, because another write may have used higher
                    // numbers since the last one.
                    auto s = c.prepare("SELECT coalesce(max(seq), 0) FROM player_statistics");
                    s.step();
                    seq = s.i64(0);
                }
                for (int64_t i = base; i < std::min(count, base + batch); ++i) {
                    char id[32];
                    // B and 15 hex digits, so 255 gives B0000000000000FF: 16 characters, well
                    // within the buffer.
                    std::snprintf(id, sizeof id, "B%015llX", static_cast<unsigned long long>(i));
                    std::string email = "bench" + std::to_string(i) + "@bench.example";
                    std::string uname = "bench" + std::to_string(i);
                    c.prepare("INSERT OR IGNORE INTO accounts(id, email, email_norm, username, username_norm, "
                              "display_name, password_hash, banned, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)")
                        .bind(1, std::string(id)).bind(2, email).bind(3, email).bind(4, uname).bind(5, uname)
                        .bind(6, uname).bind(7, passwordHash).bind(8, now).run();
                    // Spreads the scores over 0 to 999999 in a repeatable way: i = 1 gives 435761
                    // and i = 2 gives 871522. The unsigned type makes overflow wrap in a defined
                    // way.
                    int64_t value = static_cast<int64_t>((static_cast<uint64_t>(i) * 2654435761ULL) % 1000000ULL);
                    c.prepare("INSERT INTO player_statistics(title_id, name, account_id, value, seq, updated_at) "
                              "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING")
                        .bind(1, title).bind(2, stat).bind(3, std::string(id)).bind(4, value).bind(5, ++seq)
                        .bind(6, now).run();
                }
                return 0;
            });
        }
        write([&](Conn& c) { // the counts of the rows inserted above
            // The inserts above skip countDeltas, so this board's counts are cleared and built
            // again from its rows, level by level. Without the DELETE, old buckets would remain.
            c.prepare("DELETE FROM board_counts WHERE title_id = ? AND name = ?").bind(1, title).bind(2, stat).run();
            for (int level : kBoardLevels) c.prepare(rebuildCountsSql(level)).bind(1, title).bind(2, stat).run();
            c.prepare(kRaiseBoardVersionSql).run();
            return 0;
        });
    }

private:
    static std::optional<RankRow> rankIn(Conn& c, const std::string& title, const std::string& stat,
                                         const std::string& accountId) {
        auto s = c.prepare(kRankSql);
        if (!s.bind(1, title).bind(2, stat).bind(3, accountId).step()) return std::nullopt;
        // The query returns its two numbers in the opposite order to the fields of RankRow. No row
        // means that the player has no entry on this board.
        return RankRow{s.i64(1), s.i64(0)};
    }

    // Takes the connection as a parameter so that updateStatistics can use it inside its own
    // transaction. Calling aggregation() there would go to a reader, which sees committed data
    // only.
    static std::optional<Aggregation> aggregationIn(Conn& c, const std::string& title,
                                                    const std::string& stat) {
        auto s = c.prepare("SELECT aggregation FROM statistic_definitions WHERE title_id = ? AND name = ?");
        if (!s.bind(1, title).bind(2, stat).step()) return std::nullopt;
        return parseAggregation(s.text(0));
    }

    // Runs f in one IMMEDIATE transaction on the single writer connection.
    template <class F>
    auto write(F&& f) -> decltype(f(std::declval<Conn&>())) {
        // Held until the transaction ends. The mutex is not recursive, so a callback that called
        // write() again would block itself.
        std::lock_guard lock(writeMutex_);
        // The writer is missing after a failed rollback; the next write opens a new one.
        if (!writer_) writer_ = std::make_unique<Conn>(path_, true, sync_);
        Conn& c = *writer_;
        // IMMEDIATE takes the write lock at the start, so a callback that reads first cannot fail
        // later when it turns to writing. It stands outside the try because, if it fails, there is
        // no transaction to roll back.
        c.exec("BEGIN IMMEDIATE");
        try {
            auto r = f(c);
            c.exec("COMMIT");
            return r;
        } catch (...) {
            // Also reached when COMMIT fails. If the rollback fails too, for instance because
            // SQLite has already ended the transaction itself, the connection's state is unknown
            // and it is dropped. The caller still gets the first exception.
            try { c.exec("ROLLBACK"); } catch (...) { writer_.reset(); }
            throw;
        }
    }

    // Lends f a reader connection for the length of the call. f must return plain data, not a
    // Stmt, since another thread may get the connection next. A read() inside a read() needs a
    // second connection and would wait for ever in a pool of one.
    template <class F>
    auto read(F&& f) -> decltype(f(std::declval<Conn&>())) {
        std::unique_ptr<Conn> c;
        {
            std::unique_lock lock(readMutex_);
            // Waits until there is an idle connection or room to open another.
            readCv_.wait(lock, [&] { return !idle_.empty() || opened_ < readerCount_; });
            if (!idle_.empty()) {
                c = std::move(idle_.back());
                idle_.pop_back();
            } else {
                // Reserves the place under the lock but leaves c null, so the slow opening can
                // happen after the lock is released.
                ++opened_;
            }
        }
        // Gives the connection or its place back on every way out, including exceptions. It is
        // declared after c and so destroyed before it, while c is still valid.
        struct Return {
            SqliteStore* self;
            std::unique_ptr<Conn>& c;
            bool broken = false;
            ~Return() {
                std::lock_guard lock(self->readMutex_);
                // A healthy connection goes back to the pool. If opening failed, c is null; if it
                // is broken, c closes it on leaving the function. In both cases the place is
                // freed, so a later read can open a new connection.
                if (c && !broken) self->idle_.push_back(std::move(c));
                else --self->opened_;
                self->readCv_.notify_one();
            }
        } ret{this, c};
        if (!c) c = std::make_unique<Conn>(path_, false, sync_);
        try {
            return f(*c);
        } catch (const StoreUnavailable&) {
            // Only StoreUnavailable condemns the connection; after other exceptions it goes back
            // to the pool.
            ret.broken = true;
            throw;
        }
    }

    std::string path_, sync_;
    int readerCount_;
    // Guards writer_ and is held for the whole of each write transaction.
    std::mutex writeMutex_;
    std::unique_ptr<Conn> writer_;
    // Guards idle_ and opened_ and is held just while they change, not during a query.
    std::mutex readMutex_;
    std::condition_variable readCv_;
    // Used as a stack, so the connection returned last is lent first, with its statements already
    // prepared.
    std::vector<std::unique_ptr<Conn>> idle_;
    // Counts the connections that are idle, lent out or being opened, and stays at or below
    // readerCount_.
    int opened_ = 0;
};

} // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path, const std::string& synchronous,
                                       int readers) {
    // Memory statistics put every allocation of every connection behind one global mutex, on
    // which the reader threads queued. Too late once SQLite is initialised; harmless then.
    static std::once_flag once;
    // The setting applies to the whole process and sqlite3_config may not run in parallel with
    // other SQLite calls, hence call_once. It must come before the store is built, because the
    // constructor opens the first connection and that initialises SQLite.
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    return std::make_unique<SqliteStore>(path, synchronous, readers);
}

} // namespace corvalis::server
