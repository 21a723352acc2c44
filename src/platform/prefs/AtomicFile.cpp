/*
 * Saves files so that an interrupted write does not cost the old contents, and clears up what such
 * writes leave. A save goes through Temporary, which creates and locks a file beside the target,
 * fills and flushes it, then renames it over the target or deletes it on destruction; the folder
 * is flushed last. Files to be kept aside get the first free numbered name, by a rename or by
 * exclusive creation. The clean-up recognises the names Temporary makes, and tests age, lock and
 * identity before it unlinks one.
 */
#include "platform/prefs/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <system_error>
#include <vector>

namespace platform {
namespace {

constexpr std::string_view temporaryInfix = ".tmp-";
constexpr std::size_t temporaryRandomLength = 6; // mkostemp's XXXXXX

// Reads errno itself, so it has to be called before another system call can change the value.
std::string describeErrno(const std::string& step, const std::filesystem::path& path) {
    return step + " " + path.string() + ": " + std::generic_category().message(errno);
}

// A single write may take fewer bytes than offered: if 4 of 10 are taken, the view shrinks to the
// remaining 6 and the loop goes on. On failure errno still holds the cause for the caller's
// message.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A rename or a new file changes the folder's own data, which flushing the file does not cover.
// Folders can only be opened for reading, and that is enough for fsync.
bool syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// A temporary file being written: open and locked from creation until it is renamed or
// removed, so that a cleaner in another process never takes it for one a crash left.
class Temporary {
public:
    Temporary(const std::filesystem::path& path, std::string& error) {
        // For prefs.json the pattern is prefs.json.tmp-XXXXXX. It sits in the target's folder
        // because rename works only within one file system.
        std::string pattern = path.string() + std::string(temporaryInfix) + std::string(temporaryRandomLength, 'X');
        // mkostemp writes the chosen characters over the Xs, so it needs a writable,
        // null-terminated copy.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) {
            error = describeErrno("create", pattern);
            return;
        }
        // Set only after creation succeeded; otherwise the destructor would try to unlink a file
        // this object never made.
        name_ = name.data();
        // Where locks are not supported the cleaner's age test still guards the file.
        ::flock(fd_, LOCK_EX);
    }
    // Removed before its lock goes with the descriptor.
    ~Temporary() {
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would unlink the same name and close the same descriptor a second time.
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    bool created() const { return fd_ >= 0; }

    bool write(std::string_view bytes, std::string& error) {
        if (!writeAll(fd_, bytes)) {
            error = describeErrno("write", name_);
            return false;
        }
        // The data must be on disk before the rename; otherwise a power cut could leave the final
        // name pointing at an empty or partial file.
        if (::fsync(fd_) != 0) {
            error = describeErrno("flush", name_);
            return false;
        }
        return true;
    }

    bool renameOver(const std::filesystem::path& path, std::string& error) {
        if (::rename(name_.c_str(), path.c_str()) != 0) {
            error = describeErrno("rename over", path);
            return false;
        }
        // The old name no longer belongs to this object, so the destructor must not unlink it. The
        // descriptor stays open until then.
        name_.clear();
        return true;
    }

private:
    int fd_ = -1;
    std::filesystem::path name_; // empty once renamed: nothing left to remove
};

// A bare name such as prefs.json has no parent part, and an empty path cannot be opened as a
// folder.
std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : ".";
}

// Appends to the full file name, without a separator: prefs.json with 1 gives
// prefs.json.damaged-1.
std::filesystem::path asideName(const std::filesystem::path& path, int n) {
    std::filesystem::path name = path;
    name += ".damaged-" + std::to_string(n);
    return name;
}

// Answers 0, or -1 with errno set. A taken name gives EEXIST on both routes, which is what
// moveAside relies on to try the next number.
int renameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // A file system without the flag: another process could take the name in between.
    struct stat existing {};
    // lstat does not follow links, so a dangling link counts as a taken name too.
    if (::lstat(to, &existing) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

// Accepts exactly the names Temporary can create for this target. With prefs.json the length must
// be 10 + 5 + 6 = 21, as in prefs.json.tmp-a1B2c3. The length is compared first, so the later
// substr calls stay in range.
bool isTemporaryName(std::string_view name, std::string_view target) {
    const std::size_t prefix = target.size() + temporaryInfix.size();
    if (name.size() != prefix + temporaryRandomLength || name.substr(0, target.size()) != target ||
        name.substr(target.size(), temporaryInfix.size()) != temporaryInfix) {
        return false;
    }
    // mkostemp draws from ASCII letters and digits, whatever the locale.
    for (const char c : name.substr(prefix)) {
        const bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letterOrDigit) {
            return false;
        }
    }
    return true;
}

// Removes NAME from the folder FOLDER_FD when it is a stale temporary file; answers its size.
std::optional<std::uintmax_t> removeIfStale(int folderFd, const char* name, std::chrono::seconds minAge) {
    // The name may belong to anything: O_NOFOLLOW refuses a link, O_NONBLOCK keeps a pipe without
    // a writer from blocking the open, and O_NOCTTY keeps a terminal from becoming the controlling
    // one.
    const int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::uintmax_t> removed;
    struct stat opened {};
    struct stat named {};
    // Young files are skipped before locking: a writer may not have taken its lock yet.
    const bool stale = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                       std::time(nullptr) - opened.st_mtime >= minAge.count() &&
                       (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK);
    // The tests above concern the open file, while unlinking goes by name. Comparing device and
    // inode makes sure the name still leads to that file and not to one that replaced it
    // meanwhile.
    if (stale && ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino && ::unlinkat(folderFd, name, 0) == 0) {
        removed = static_cast<std::uintmax_t>(opened.st_size);
    }
    ::close(fd);
    return removed;
}

} // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    const std::filesystem::path folder = folderOf(path);
    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    if (folderError) {
        error = "create folder " + folder.string() + ": " + folderError.message();
        return false;
    }
    Temporary temporary(path, error);
    // The steps run in this order and stop at the first failure, which has set the error. On
    // return the destructor removes a file that was not renamed.
    if (!temporary.created() || !temporary.write(bytes, error) || !temporary.renameOver(path, error)) {
        return false;
    }
    // Until the folder is flushed, a power cut may still bring back the old file.
    if (!syncFolder(folder)) {
        error = describeErrno("flush folder", folder);
        return false;
    }
    return true;
}

std::filesystem::path moveAside(const std::filesystem::path& path, std::string& error) {
    for (int n = 1;; ++n) {
        const auto target = asideName(path, n);
        if (renameNoReplace(path.c_str(), target.c_str()) == 0) {
            return target;
        }
        // Only a taken name is worth another number; any other error would come back for each one
        // and the loop would not end.
        if (errno != EEXIST) {
            error = std::generic_category().message(errno);
            return {};
        }
    }
}

std::filesystem::path writeAside(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    for (int n = 1;; ++n) {
        const auto target = asideName(path, n);
        // O_EXCL makes the check for a free name and the creation one step, so two processes
        // cannot both claim the same number.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            error = describeErrno("create", target);
            return {};
        }
        const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
        if (!written) {
            // The message is built before unlink and close, either of which may change errno.
            error = describeErrno("write", target);
            ::unlink(target.c_str());
        }
        ::close(fd);
        if (!written) {
            return {};
        }
        // The copy counts as kept only once its folder entry is flushed, since the caller may go
        // on to overwrite the original.
        if (!syncFolder(folderOf(path))) {
            error = describeErrno("flush folder", folderOf(path));
            return {};
        }
        return target;
    }
}

std::vector<RemovedTemporary> removeStaleTemporaries(const std::filesystem::path& path,
                                                     std::chrono::seconds minAge) {
    const std::filesystem::path folder = folderOf(path);
    const std::string target = path.filename().string();
    std::vector<RemovedTemporary> removed;
    DIR* listing = ::opendir(folder.c_str());
    // A folder that cannot be opened, for instance because nothing was saved yet, simply yields an
    // empty list.
    if (!listing) {
        return removed;
    }
    while (const dirent* item = ::readdir(listing)) {
        if (!isTemporaryName(item->d_name, target)) {
            continue;
        }
        // Working from the listing's own descriptor keeps the lookup in the folder being read,
        // even if its path is renamed meanwhile.
        if (const auto bytes = removeIfStale(::dirfd(listing), item->d_name, minAge)) {
            removed.push_back({item->d_name, *bytes});
        }
    }
    ::closedir(listing);
    return removed;
}

} // namespace platform
