#pragma once
// The top rows of the leaderboards between calls. An entry holds the rows read after the
// store's board version (SessionRow::boardVersion) was read, and serves only calls that read
// the same version: every write that changes a board, on any server of the store, raises it,
// so a call never sees a board older than a write acknowledged before it began, and the top
// twenty costs no query beyond the session's. kMaxAgeMs bounds what a server that died
// between a commit and the raise could leave behind.

#include "Store.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvalis::server {

class BoardCache {
public:
    static constexpr int64_t kDepth = 100;    // rows kept per board: the largest page
    static constexpr int64_t kMaxAgeMs = 2000;
    static constexpr std::size_t kMaxBoards = 1024;
    using Rows = std::shared_ptr<const std::vector<BoardRow>>;

    // The top kDepth rows (fewer on a shorter board) when held for `version`; null otherwise.
    Rows find(const std::string& title, const std::string& stat, int64_t version, int64_t now);
    // Keeps rows read after `version` was read, unless a newer version is held already.
    void keep(const std::string& title, const std::string& stat, int64_t version, int64_t now, Rows rows);

private:
    struct Entry {
        int64_t version = 0;
        int64_t readAt = 0;
        Rows rows;
    };
    static std::string key(const std::string& title, const std::string& stat) { return title + '\n' + stat; }
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

} // namespace corvalis::server
