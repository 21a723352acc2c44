#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace corvalis_app {

// Writes TEXT to a file beside OUT, lets ACCEPT judge it there (it prints its own problems
// and answers false to give up), then puts it in OUT's place: neither a failed write nor a
// refused file ever replaces a good one. COMMAND names the tool in its messages.
bool replaceFile(const std::filesystem::path& out, const std::string& text, const std::string& command,
                 const std::function<bool(const std::filesystem::path& written)>& accept = {});

} // namespace corvalis_app
