#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Replaces PATH with BYTES so that a later reader finds either the old file or the new one,
// whole, whatever point a crash or power cut strikes: a temporary file in the same folder
// (PATH.tmp-XXXXXX, locked while it is written) is written, flushed to disk, renamed over
// PATH, and the folder itself flushed. The folder is created when missing. New files are
// readable by the owner only.
// Returns false with ERROR set when any step fails. Up to the rename the old file is untouched
// and the temporary file removed (only a crash can leave one behind, and readers ignore it);
// a failure to flush the folder afterwards means the new file is in place but may not survive
// a power cut.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// Keep a file the store cannot use for inspection, as PATH.damaged-N with the first free N;
// never over an existing file. Both answer the name used, or an empty path with ERROR set.
// moveAside renames PATH itself; writeAside writes BYTES there, flushed to disk.
std::filesystem::path moveAside(const std::filesystem::path& path, std::string& error);
std::filesystem::path writeAside(const std::filesystem::path& path, std::string_view bytes, std::string& error);

struct RemovedTemporary {
    std::string name;
    std::uintmax_t bytes = 0;
};

// Removes the temporary files that writeFileAtomically(PATH, ...) left behind when a crash or
// kill cut it short; nothing else. A temporary file is only removed when it is older than
// MIN_AGE and no writer holds its lock: another process sharing the folder may be saving now.
// Answers what was removed; what cannot be removed is left alone.
std::vector<RemovedTemporary> removeStaleTemporaries(const std::filesystem::path& path,
                                                     std::chrono::seconds minAge);

} // namespace platform
