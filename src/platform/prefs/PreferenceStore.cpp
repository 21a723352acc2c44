#include "platform/prefs/PreferenceStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/core/Log.h"
#include "platform/prefs/AtomicFile.h"

namespace platform {
namespace {

// Answers the file's bytes; nothing when it is missing; ERROR set when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            error = "cannot open: " + std::generic_category().message(errno);
        }
        return std::nullopt;
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = "cannot read: " + std::generic_category().message(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

std::filesystem::path freeSetAsideName(const std::filesystem::path& path) {
    for (int n = 1;; ++n) {
        std::filesystem::path candidate = path;
        candidate += ".damaged-" + std::to_string(n);
        std::error_code ignored;
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ignored))) {
            return candidate;
        }
    }
}

} // namespace

PreferenceStore::PreferenceStore(std::filesystem::path folder, SavePolicy policy)
    : folder_(std::move(folder)), policy_(policy) {
    load();
}

void PreferenceStore::load() {
    std::string error;
    const auto bytes = readFile(filePath(), error);
    if (!error.empty()) {
        setAside(error);
        return;
    }
    if (!bytes) {
        return;
    }
    std::string reason;
    if (auto loaded = decodePreferences(*bytes, reason)) {
        entries_ = std::move(*loaded);
    } else {
        setAside(reason);
    }
}

// The damaged file is kept rather than overwritten by the next save: it may still hold
// records worth recovering by hand.
void PreferenceStore::setAside(const std::string& reason) {
    const auto path = filePath();
    const auto target = freeSetAsideName(path);
    std::error_code error;
    std::filesystem::rename(path, target, error);
    if (error) {
        Log::write("preferences: " + path.string() + " is damaged (" + reason +
                   ") and could not be set aside (" + error.message() + "); starting from defaults");
        return;
    }
    Log::write("preferences: " + path.string() + " is damaged (" + reason + "); set aside as " +
               target.filename().string() + "; starting from defaults");
}

const PreferenceValue* PreferenceStore::find(std::string_view key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

int PreferenceStore::getInt(std::string_view key, int fallback) const {
    const auto* value = find(key);
    const int* number = value ? std::get_if<int>(value) : nullptr;
    return number ? *number : fallback;
}

float PreferenceStore::getFloat(std::string_view key, float fallback) const {
    const auto* value = find(key);
    const float* number = value ? std::get_if<float>(value) : nullptr;
    return number ? *number : fallback;
}

std::string PreferenceStore::getText(std::string_view key, std::string_view fallback) const {
    const auto* value = find(key);
    const std::string* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? *text : std::string(fallback);
}

void PreferenceStore::setInt(std::string_view key, int value) {
    store(key, value);
}

void PreferenceStore::setFloat(std::string_view key, float value) {
    // The file is JSON, which has no NaN or infinity: storing one would damage the whole file.
    if (!std::isfinite(value)) {
        Log::write("preferences: key \"" + std::string(key) + "\": a float that is not finite is not stored");
        return;
    }
    store(key, value);
}

void PreferenceStore::setText(std::string_view key, std::string value) {
    store(key, std::move(value));
}

void PreferenceStore::store(std::string_view key, PreferenceValue value) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        entries_.emplace(std::string(key), std::move(value));
    } else if (found->second != value) {
        found->second = std::move(value);
    } else {
        return;
    }
    changed();
}

bool PreferenceStore::has(std::string_view key) const {
    return find(key) != nullptr;
}

std::optional<PreferenceType> PreferenceStore::keyType(std::string_view key) const {
    const auto* value = find(key);
    return value ? std::optional<PreferenceType>(typeOf(*value)) : std::nullopt;
}

void PreferenceStore::deleteKey(std::string_view key) {
    const auto found = entries_.find(key);
    if (found != entries_.end()) {
        entries_.erase(found);
        changed();
    }
}

void PreferenceStore::deleteAll() {
    if (!entries_.empty()) {
        entries_.clear();
        changed();
    }
}

void PreferenceStore::changed() {
    dirty_ = true;
    if (policy_ == SavePolicy::OnChange) {
        save();
    }
}

bool PreferenceStore::flush() {
    return !dirty_ || save();
}

bool PreferenceStore::save() {
    std::string error;
    if (!writeFileAtomically(filePath(), encodePreferences(entries_), error)) {
        Log::write("preferences: could not save (" + error + "); changes kept in memory");
        return false;
    }
    dirty_ = false;
    return true;
}

std::vector<PreferenceEntry> PreferenceStore::entries() const {
    std::vector<PreferenceEntry> list;
    list.reserve(entries_.size());
    for (const auto& [key, value] : entries_) {
        list.push_back({key, value});
    }
    return list;
}

} // namespace platform
