#include "BoardCounts.h"

#include <algorithm>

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
#define CORVALIS_ENTRIES_AHEAD                                                                     \
    "CAST(" CORVALIS_BUCKETS_AFTER(0) " + " CORVALIS_BUCKETS_AFTER(8) " + " CORVALIS_BUCKETS_AFTER(16)  \
    " + (SELECT coalesce(sum(n), 0) FROM board_counts WHERE title_id = $1 AND name = $2 AND level = 24"  \
    " AND bucket > (p.value >> 24))"                                                                \
    " + (SELECT count(*) FROM player_statistics WHERE title_id = $1 AND name = $2 AND value = p.value AND seq < p.seq)" \
    " AS BIGINT)"

const char* const kRankSql =
    "SELECT p.value, " CORVALIS_ENTRIES_AHEAD
    " FROM player_statistics p WHERE p.title_id = $1 AND p.name = $2 AND p.account_id = $3";

// The player's value and seq as constants of the statement, read once from the player's row
// (p below), so that the neighbour ranges are plain index range scans.
#define CORVALIS_PLAYER(column) "(SELECT " column " FROM p)"

// The nearest $4 entries of one side, nearest first (k from 1), from up to $4 among the tied
// ones and up to $4 among the others.
#define CORVALIS_RANGE(where, order)                                                                \
    "SELECT account_id, value, seq FROM (SELECT account_id, value, seq FROM player_statistics "      \
    "WHERE title_id = $1 AND name = $2 AND " where " ORDER BY " order " LIMIT $4) r"
#define CORVALIS_NEAREST(side, tied, other, order)                                                  \
    ", " side " AS MATERIALIZED (SELECT account_id, value, seq, row_number() OVER (ORDER BY " order ") AS k FROM (" \
    CORVALIS_RANGE(tied, order) " UNION ALL " CORVALIS_RANGE(other, order) " ORDER BY " order " LIMIT $4) r)"
#define CORVALIS_COUNT(side) "(SELECT count(*) FROM " side ")"
// How many of the entries ahead a page of $4 + 1 shows: half of $4, more when there are fewer
// behind, so that the page stays full at the ends of the board.
#define CORVALIS_HALF_OR_MORE "CASE WHEN $4 / 2 > $4 - " CORVALIS_COUNT("behind") " THEN $4 / 2 ELSE $4 - " CORVALIS_COUNT("behind") " END"
#define CORVALIS_SHOWN_AHEAD                                                                        \
    ", shown AS (SELECT CASE WHEN " CORVALIS_COUNT("ahead") " < " CORVALIS_HALF_OR_MORE " THEN " CORVALIS_COUNT("ahead") \
    " ELSE " CORVALIS_HALF_OR_MORE " END AS ahead)"
// Only the entries the page shows are joined to their accounts.
#define CORVALIS_SIDE(number, side, shown)                                                          \
    " UNION ALL SELECT " number ", n.account_id, a.display_name, n.value, n.seq, 0 FROM " side " n"   \
    " JOIN accounts a ON a.id = n.account_id WHERE n.k <= " shown

// One statement, so one snapshot and one round trip: the player's row with its position, then
// the neighbours on each side.
const char* const kAroundSql =
    "WITH p AS MATERIALIZED (SELECT account_id, value, seq FROM player_statistics"
    " WHERE title_id = $1 AND name = $2 AND account_id = $3)"
    CORVALIS_NEAREST("ahead", "value = " CORVALIS_PLAYER("value") " AND seq < " CORVALIS_PLAYER("seq"),
                     "value > " CORVALIS_PLAYER("value"), "value ASC, seq DESC")
    CORVALIS_NEAREST("behind", "value = " CORVALIS_PLAYER("value") " AND seq > " CORVALIS_PLAYER("seq"),
                     "value < " CORVALIS_PLAYER("value"), "value DESC, seq ASC")
    CORVALIS_SHOWN_AHEAD
    " SELECT 0, p.account_id, a.display_name, p.value, p.seq, " CORVALIS_ENTRIES_AHEAD
    " FROM p JOIN accounts a ON a.id = p.account_id"
    CORVALIS_SIDE("-1", "ahead", "(SELECT ahead FROM shown)")
    CORVALIS_SIDE("1", "behind", "$4 - (SELECT ahead FROM shown)");

#undef CORVALIS_SIDE
#undef CORVALIS_SHOWN_AHEAD
#undef CORVALIS_HALF_OR_MORE
#undef CORVALIS_COUNT
#undef CORVALIS_NEAREST
#undef CORVALIS_RANGE
#undef CORVALIS_PLAYER
#undef CORVALIS_ENTRIES_AHEAD
#undef CORVALIS_BUCKETS_AFTER

std::optional<Neighbourhood> assembleNeighbourhood(std::vector<AroundRow> rows, int64_t reach) {
    auto player = std::find_if(rows.begin(), rows.end(), [](const AroundRow& r) { return r.side == 0; });
    if (player == rows.end()) return std::nullopt;
    Neighbourhood n;
    n.position = player->position;
    n.player = player->row;
    // Nearest first: ahead, the lowest value and the latest to reach it; behind, the reverse.
    auto nearer = [](const AroundRow& a, const AroundRow& b) {
        if (a.side != b.side) return a.side < b.side;
        if (a.row.value != b.row.value) return a.side < 0 ? a.row.value < b.row.value : a.row.value > b.row.value;
        return a.side < 0 ? a.seq > b.seq : a.seq < b.seq;
    };
    std::sort(rows.begin(), rows.end(), nearer);
    for (auto& r : rows) {
        auto& side = r.side < 0 ? n.ahead : n.behind;
        if (r.side != 0 && static_cast<int64_t>(side.size()) < reach) side.push_back(std::move(r.row));
    }
    return n;
}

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
