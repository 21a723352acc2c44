#include "platform/prefs/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

namespace platform {
namespace {

std::string describeErrno(const std::string& step, const std::filesystem::path& path) {
    return step + " " + path.string() + ": " + std::generic_category().message(errno);
}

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

bool syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Writes BYTES to a new unique file next to PATH; answers its name, or an empty path with
// ERROR set (and nothing left behind) on failure.
std::filesystem::path writeTemporary(const std::filesystem::path& path, std::string_view bytes,
                                     std::string& error) {
    std::string pattern = path.string() + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = describeErrno("create", pattern);
        return {};
    }
    const std::filesystem::path temporary(name.data());
    bool ok = writeAll(fd, bytes);
    if (!ok) {
        error = describeErrno("write", temporary);
    } else if (::fsync(fd) != 0) {
        ok = false;
        error = describeErrno("flush", temporary);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = describeErrno("close", temporary);
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return {};
    }
    return temporary;
}

} // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    if (folderError) {
        error = "create folder " + folder.string() + ": " + folderError.message();
        return false;
    }
    const std::filesystem::path temporary = writeTemporary(path, bytes, error);
    if (temporary.empty()) {
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = describeErrno("rename over", path);
        ::unlink(temporary.c_str());
        return false;
    }
    // Until the folder is flushed, a power cut may still bring back the old file.
    if (!syncFolder(folder)) {
        error = describeErrno("flush folder", folder);
        return false;
    }
    return true;
}

} // namespace platform
