#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Replaces PATH with BYTES so that a later reader finds either the old file or the new one,
// whole, whatever point a crash or power cut strikes: a temporary file in the same folder is
// written, flushed to disk, renamed over PATH, and the folder itself flushed. The folder is
// created when missing. New files are readable by the owner only.
// Returns false with ERROR set when any step fails. Up to the rename the old file is untouched
// and the temporary file removed (only a crash can leave one behind, and readers ignore it);
// a failure to flush the folder afterwards means the new file is in place but may not survive
// a power cut.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

} // namespace platform
