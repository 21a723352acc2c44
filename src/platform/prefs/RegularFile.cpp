/*
 * Opens a path once and makes every check on the open descriptor, so the file that was judged is
 * the file that is read. Failures come back as a FileRead with a reason, and bytes gathered before
 * a failure are dropped, so a caller never gets part of a file.
 */
#include "platform/prefs/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace platform {
namespace {

// Reads errno when called, so it must run before another system call can overwrite it.
std::string errnoText() { return std::generic_category().message(errno); }

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

FileRead unreadable(std::string error) {
    return {FileRead::Status::Unreadable, {}, std::move(error)};
}

std::string tooLarge(std::size_t maxBytes) {
    return "larger than the " + std::to_string(maxBytes) + " bytes the store reads";
}

// Closes the descriptor on every return path. Copying is off because two owners would close the
// same number twice; a negative number from a failed open is held but not closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    // O_NONBLOCK: opening a named pipe would otherwise wait for a writer.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return {};
        }
        // O_NOFOLLOW makes a link at the last path component fail this way; links among the
        // folders above it are still followed.
        if (errno == ELOOP) {
            return unreadable("a symbolic link; only a regular file is read");
        }
        return unreadable("cannot open: " + errnoText());
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return unreadable("cannot read: " + errnoText());
    }
    if (!S_ISREG(info.st_mode)) {
        return unreadable(kindOf(info.st_mode) + ", not a regular file");
    }
    // Refuses before reading a byte; a file of exactly maxBytes passes.
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return unreadable(tooLarge(maxBytes));
    }
    FileRead result{FileRead::Status::Read, {}, {}};
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        // A signal arrived before any data did, so the read is tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return unreadable("cannot read: " + errnoText());
        }
        // End of file. An empty file ends here at once with status Read and no bytes, which
        // differs from Missing.
        if (got == 0) {
            return result;
        }
        // The file may grow while it is read.
        if (result.bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            return unreadable(tooLarge(maxBytes));
        }
        result.bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace platform
