#pragma once
// Counts of leaderboard entries per value bucket, kept on every write, that make a player's
// rank a bounded query. A bucket of level L holds the values v with the same v >> L; levels
// 0 (one value), 8, 16 and 24. The entries above a value v are, level by level, those in the
// buckets after v's within v's parent bucket (at most 255 rows a level, any number in the
// top level's 256), so the rank sums at most about 1,000 count rows and then counts only the
// entries tied with v that reached it first.

#include "Store.h"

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
// The board around a player: $1 title, $2 statistic, $3 account, $4 reach -> side (0: the
// player, -1: ahead, 1: behind), account id, display name, value, seq, position (the
// player's; 0 on the others). The rows a page of reach + 1 entries shows (see
// Store::neighbourhood), in no particular order.
extern const char* const kAroundSql;

struct AroundRow {
    int side = 0;
    BoardRow row;
    int64_t seq = 0;
    int64_t position = 0;
};

// The rows of kAroundSql as a Neighbourhood, nearest first on each side; nullopt without the
// player's row.
std::optional<Neighbourhood> assembleNeighbourhood(std::vector<AroundRow> rows, int64_t reach);

// SQL that rebuilds the counts of one board (parameters: title, statistic), same text for
// both stores.
const char* rebuildCountsSql(int level);

} // namespace corvalis::server
