#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

// What reading a file gave. Missing: nothing is there (or a folder on the way is a file).
// Unreadable: something is there but was not read; ERROR says why, in words that never quote
// the file's contents.
struct FileRead {
    enum class Status { Missing, Read, Unreadable };
    Status status = Status::Missing;
    std::string bytes;
    std::string error;
};

// Reads PATH only when it is a regular file of at most MAX_BYTES. A symbolic link, a folder,
// a named pipe or a device is never opened for reading (a link to /dev/zero would never end,
// a pipe would block the game).
FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

} // namespace platform
