#include "BoardCounts.h"


namespace corvalis::server {

std::vector<CountDelta> countDeltas(std::optional<int64_t> oldValue, std::optional<int64_t> newValue) {
    std::vector<CountDelta> out;
    for (int level : kBoardLevels) {
        std::optional<int64_t> from, to;
        if (oldValue) from = *oldValue >> level;
        if (newValue) to = *newValue >> level;
        if (from == to) continue;
        if (from) out.push_back({level, *from, -1});
        if (to) out.push_back({level, *to, +1});
    }
    return out;
}

#define CORVALIS_BUCKETS_AFTER(level)                                                              \
    "(SELECT coalesce(sum(n), 0) FROM board_counts WHERE title_id = $1 AND name = $2 AND level = " #level \
    " AND bucket > (p.value >> " #level ") AND bucket <= ((p.value >> " #level ") | 255))"

// Every entry above p.value is counted once: at the lowest level where its bucket and p's
// share a parent (or at the top level, whose buckets have no parent).
const char* const kRankSql =
    "SELECT p.value, CAST(" CORVALIS_BUCKETS_AFTER(0) " + " CORVALIS_BUCKETS_AFTER(8) " + " CORVALIS_BUCKETS_AFTER(16)
    " + (SELECT coalesce(sum(n), 0) FROM board_counts WHERE title_id = $1 AND name = $2 AND level = 24"
    " AND bucket > (p.value >> 24))"
    " + (SELECT count(*) FROM player_statistics WHERE title_id = $1 AND name = $2 AND value = p.value AND seq < p.seq)"
    " AS BIGINT) FROM player_statistics p WHERE p.title_id = $1 AND p.name = $2 AND p.account_id = $3";

#undef CORVALIS_BUCKETS_AFTER

#define CORVALIS_NEIGHBOURS(where, inner, outer)                                                         \
    "SELECT s.account_id, a.display_name, s.value FROM (SELECT account_id, value, seq FROM player_statistics " \
    "WHERE title_id = $1 AND name = $2 AND " where " ORDER BY " inner ") s "                              \
    "JOIN accounts a ON a.id = s.account_id ORDER BY " outer

const char* const kAheadTiedSql =
    CORVALIS_NEIGHBOURS("value = $3 AND seq < $4", "seq DESC LIMIT $5", "s.seq DESC");
const char* const kAheadAboveSql =
    CORVALIS_NEIGHBOURS("value > $3", "value ASC, seq DESC LIMIT $4", "s.value ASC, s.seq DESC");
const char* const kBehindTiedSql =
    CORVALIS_NEIGHBOURS("value = $3 AND seq > $4", "seq ASC LIMIT $5", "s.seq ASC");
const char* const kBehindBelowSql =
    CORVALIS_NEIGHBOURS("value < $3", "value DESC, seq ASC LIMIT $4", "s.value DESC, s.seq ASC");

#undef CORVALIS_NEIGHBOURS

const char* const kEntrySql =
    "SELECT s.account_id, a.display_name, s.value, s.seq FROM player_statistics s JOIN accounts a ON a.id = s.account_id "
    "WHERE s.title_id = $1 AND s.name = $2 AND s.account_id = $3";

const char* rebuildCountsSql(int level) {
    switch (level) {
    case 0: return "INSERT INTO board_counts(title_id, name, level, bucket, n) SELECT CAST($1 AS TEXT), CAST($2 AS TEXT), 0, value, count(*) "
                   "FROM player_statistics WHERE title_id = $1 AND name = $2 GROUP BY value";
    case 8: return "INSERT INTO board_counts(title_id, name, level, bucket, n) SELECT CAST($1 AS TEXT), CAST($2 AS TEXT), 8, value >> 8, count(*) "
                   "FROM player_statistics WHERE title_id = $1 AND name = $2 GROUP BY value >> 8";
    case 16: return "INSERT INTO board_counts(title_id, name, level, bucket, n) SELECT CAST($1 AS TEXT), CAST($2 AS TEXT), 16, value >> 16, count(*) "
                    "FROM player_statistics WHERE title_id = $1 AND name = $2 GROUP BY value >> 16";
    default: return "INSERT INTO board_counts(title_id, name, level, bucket, n) SELECT CAST($1 AS TEXT), CAST($2 AS TEXT), 24, value >> 24, count(*) "
                    "FROM player_statistics WHERE title_id = $1 AND name = $2 GROUP BY value >> 24";
    }
}

} // namespace corvalis::server
