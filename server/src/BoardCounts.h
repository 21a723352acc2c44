#pragma once
// Counts of leaderboard entries per value bucket, kept on every write, that make a player's
// rank a bounded query. A bucket of level L holds the values v with the same v >> L; levels
// 0 (one value), 8, 16 and 24. The entries above a value v are, level by level, those in the
// buckets after v's within v's parent bucket (at most 255 rows a level, any number in the
// top level's 256), so the rank sums at most about 1,000 count rows and then counts only the
// entries tied with v that reached it first.

#include <cstdint>
#include <optional>
#include <vector>

namespace corvalis::server {

constexpr int kBoardLevels[] = {0, 8, 16, 24};
constexpr int kTopBoardLevel = 24;

struct CountDelta {
    int level;
    int64_t bucket;
    int64_t delta;
};

// What an entry's move from oldValue to newValue (nullopt: no entry) changes; levels where
// both values share a bucket are left out.
std::vector<CountDelta> countDeltas(std::optional<int64_t> oldValue, std::optional<int64_t> newValue);

// The statements both stores run, with $n parameters.
// rank: $1 title, $2 statistic, $3 account -> (value, entries ahead).
extern const char* const kRankSql;
// The nearest entries on one side: $1 title, $2 statistic, $3 value, then the tie-breaker
// ($4) and the count ($5), or the count alone ($4) for the entries with other values.
// Rows: account id, display name, value; nearest first.
extern const char* const kAheadTiedSql;
extern const char* const kAheadAboveSql;
extern const char* const kBehindTiedSql;
extern const char* const kBehindBelowSql;
// $1 title, $2 statistic, $3 account -> account id, display name, value, seq.
extern const char* const kEntrySql;

// SQL that rebuilds the counts of one board (parameters: title, statistic), same text for
// both stores.
const char* rebuildCountsSql(int level);

} // namespace corvalis::server
