#include "BoardCache.h"

namespace corvalis::server {

BoardCache::Rows BoardCache::find(const std::string& title, const std::string& stat, int64_t version, int64_t now) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key(title, stat));
    if (it == entries_.end() || it->second.version != version || now - it->second.readAt > kMaxAgeMs) return nullptr;
    return it->second.rows;
}

void BoardCache::keep(const std::string& title, const std::string& stat, int64_t version, int64_t now, Rows rows) {
    std::lock_guard lock(mutex_);
    // Statistic names come from the clients: past the bound, start again rather than grow.
    if (entries_.size() >= kMaxBoards) entries_.clear();
    Entry& e = entries_[key(title, stat)];
    if (e.rows && e.version > version) return;
    e = {version, now, std::move(rows)};
}

} // namespace corvalis::server
