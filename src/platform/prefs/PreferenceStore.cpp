/*
 * Keeps typed preferences in a map in memory and mirrors them to one JSON file. Construction
 * checks the folder, clears old temporary files and loads; from then on getters read the map and
 * setters change it, mark it dirty and, under SavePolicy::OnChange, save at once. Each save writes
 * the complete map. A file whose contents could be neither read nor set aside is protected: saves
 * are refused while something is still at its path, and changes stay in memory. The last failure
 * is held in lastSaveError_.
 */
#include "platform/prefs/PreferenceStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/core/Log.h"
#include "platform/prefs/AtomicFile.h"
#include "platform/prefs/RegularFile.h"

namespace platform {
namespace {

std::string errnoText() { return std::generic_category().message(errno); }

// The fallback to "." lets a climb through a relative path end: saves/a leads to saves, then to
// ".", whose parent is again ".". The root is likewise its own parent.
std::filesystem::path parentOf(const std::filesystem::path& path) {
    const auto parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// Why saving into FOLDER cannot work; empty when it can. A missing folder is judged by the
// nearest one that exists, since saving creates the rest.
std::string folderProblem(const std::filesystem::path& folder) {
    // Climbs until stat succeeds: if only the current folder exists, saves/a is tried first, then
    // saves, then ".".
    std::filesystem::path existing = folder.empty() ? std::filesystem::path(".") : folder;
    struct stat info {};
    while (::stat(existing.c_str(), &info) != 0) {
        // ENOTDIR means a part of the path is a file. The climb goes on until it reaches that
        // file, and the folder test below then names it.
        if (errno != ENOENT && errno != ENOTDIR) {
            return "folder " + existing.string() + " cannot be reached (" + errnoText() + ")";
        }
        if (parentOf(existing) == existing) {
            return {};
        }
        existing = parentOf(existing);
    }
    if (!S_ISDIR(info.st_mode)) {
        return existing.string() + " is not a folder";
    }
    // Creating or renaming a file in a folder takes both write and search permission.
    if (::access(existing.c_str(), W_OK | X_OK) != 0) {
        return "folder " + existing.string() + " cannot be written (" + errnoText() + ")";
    }
    return {};
}

// Errs towards yes: a dangling link counts, and so does a path that cannot be examined, for
// example for lack of permission. Only a definite absence answers no.
bool somethingIsAt(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

} // namespace

PreferenceStore::PreferenceStore(std::filesystem::path folder, SavePolicy policy)
    : folder_(std::move(folder)), policy_(policy) {
    // checkFolder must run before load: it assigns lastSaveError_ even when there is no problem,
    // and would otherwise wipe the message protectFile may set during loading.
    checkFolder();
    removeInterruptedSaves();
    load();
}

// Said at start, so that a player or a headless run learns it before playing, not after.
void PreferenceStore::checkFolder() {
    lastSaveError_ = folderProblem(folder_);
    if (!lastSaveError_.empty()) {
        Log::write("preferences: " + lastSaveError_ + "; records and settings will not be saved");
    }
}

void PreferenceStore::removeInterruptedSaves() {
    for (const auto& removed : removeStaleTemporaries(filePath(), staleTemporaryAge)) {
        Log::write("preferences: removed " + removed.name + " (" + std::to_string(removed.bytes) +
                   " bytes), left by a save that was cut short");
    }
}

// Ends in one of four ways: no file, so the map stays empty; an unreadable file, which is
// protected; undecodable text, which is moved aside whole; or decoded entries, with any rejected
// ones copied aside.
void PreferenceStore::load() {
    FileRead file = readRegularFile(filePath(), maxFileBytes);
    if (file.status == FileRead::Status::Missing) {
        return;
    }
    if (file.status == FileRead::Status::Unreadable) {
        Log::write("preferences: " + filePath().string() + " cannot be read (" + file.error +
                   "); it is left as it is and nothing is saved over it; starting from defaults");
        protectFile("could not be read");
        return;
    }
    std::string reason;
    auto decoded = decodePreferences(file.bytes, reason);
    if (!decoded) {
        setAsideFile(reason);
        return;
    }
    entries_ = std::move(decoded->entries);
    if (!decoded->rejected.empty()) {
        setAsideEntries(*decoded);
    }
}

// The damaged file is kept rather than overwritten by the next save: it may still hold
// records worth recovering by hand.
void PreferenceStore::setAsideFile(const std::string& reason) {
    const auto path = filePath();
    std::string error;
    // Once the rename succeeds the path is free, so the next save creates a new file there without
    // any protection.
    const auto target = moveAside(path, error);
    if (target.empty()) {
        Log::write("preferences: " + path.string() + " is damaged (" + reason + ") and could not be set aside (" +
                   error + "); nothing is saved over it; starting from defaults");
        protectFile("is damaged and could not be set aside");
        return;
    }
    Log::write("preferences: " + path.string() + " is damaged (" + reason + "); set aside as " +
               target.filename().string() + "; starting from defaults");
}

// The next save drops the rejected entries from prefs.json, so they must be safe elsewhere
// first.
void PreferenceStore::setAsideEntries(const DecodedPreferences& decoded) {
    const auto path = filePath();
    std::string error;
    // Only a copy of the rejected entries is written; the original file stays where it is until
    // the next save replaces it.
    const auto target = writeAside(path, decoded.rejectedFile, error);
    const std::string outcome = target.empty()
                                    ? "could not be set aside (" + error + "), so nothing is saved over the file"
                                    : "set aside in " + target.filename().string();
    for (const auto& entry : decoded.rejected) {
        Log::write("preferences: entry \"" + entry.key + "\" of " + path.string() + " cannot be read (" +
                   entry.reason + "); " + outcome + "; the other entries are kept");
    }
    // Without that copy the original is the only place the rejected entries exist, so saving is
    // blocked. The entries that did decode remain usable in memory.
    if (target.empty()) {
        protectFile("holds entries that could not be set aside");
    }
}

// A non-empty protectedFile_ is itself the flag that savesRefused tests; its text doubles as the
// error each refused save reports.
void PreferenceStore::protectFile(const std::string& why) {
    protectedFile_ = filePath().string() + " " + why + " and is not saved over";
    lastSaveError_ = protectedFile_;
}

// Asked on each save rather than once, so moving the protected file away while the program runs
// lets saving resume without a restart.
bool PreferenceStore::savesRefused() {
    if (!protectedFile_.empty() && !somethingIsAt(filePath())) {
        protectedFile_.clear(); // what it held is gone; nothing is left to lose
    }
    return !protectedFile_.empty();
}

// The pointer leads into the map: it stays valid while other entries come and go, but not once its
// own entry is erased.
const PreferenceValue* PreferenceStore::find(std::string_view key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

// Types are not converted: a key stored as float 2.0 gives the fallback here, just as a missing
// key does. getNumber is the one that takes both number types.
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

// A double holds every int and float exactly, so nothing is lost by widening.
std::optional<double> PreferenceStore::getNumber(std::string_view key) const {
    const auto* value = find(key);
    if (const int* number = value ? std::get_if<int>(value) : nullptr) {
        return *number;
    }
    if (const float* number = value ? std::get_if<float>(value) : nullptr) {
        return *number;
    }
    return std::nullopt;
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

// Storing an equal value returns early, so under OnChange it causes no disk write. The comparison
// includes the type: replacing int 1 with float 1.0 is a change.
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

// Clearing an already empty map is not a change and triggers no save.
void PreferenceStore::deleteAll() {
    if (!entries_.empty()) {
        entries_.clear();
        changed();
    }
}

void PreferenceStore::changed() {
    dirty_ = true;
    // The result is not needed here: a failed save is logged and leaves dirty_ set, so the next
    // change or flush tries again. Under another policy the change waits for flush.
    if (policy_ == SavePolicy::OnChange) {
        save();
    }
}

// True also when there was nothing to write. After a failed save dirty_ is still set, so calling
// this again is a real retry.
bool PreferenceStore::flush() {
    return !dirty_ || save();
}

bool PreferenceStore::save() {
    if (savesRefused()) {
        return failSave(protectedFile_);
    }
    const std::string bytes = encodePreferences(entries_);
    // load reads with the same limit, so a larger file could be written but not loaded at the next
    // start. A size of exactly maxFileBytes is still accepted.
    if (bytes.size() > maxFileBytes) {
        return failSave("the file would be " + std::to_string(bytes.size()) + " bytes, more than the " +
                        std::to_string(maxFileBytes) + " the store reads back");
    }
    std::string error;
    if (!writeFileAtomically(filePath(), bytes, error)) {
        return failSave(error);
    }
    // Reached only after a complete write. If just the folder flush failed, the new file is
    // already in place, yet dirty_ stays set and a later save writes it again.
    dirty_ = false;
    lastSaveError_.clear();
    return true;
}

// Takes its own copy of the text, so moving it into lastSaveError_ leaves protectedFile_ intact
// when save passes that in.
bool PreferenceStore::failSave(std::string error) {
    Log::write("preferences: could not save (" + error + "); changes kept in memory");
    lastSaveError_ = std::move(error);
    return false;
}

// Returns copies in the map's key order, so the list is unaffected by later changes to the store.
std::vector<PreferenceEntry> PreferenceStore::entries() const {
    std::vector<PreferenceEntry> list;
    list.reserve(entries_.size());
    for (const auto& [key, value] : entries_) {
        list.push_back({key, value});
    }
    return list;
}

} // namespace platform
