/*
 * Writes the text to OUT's name plus ".partial" and renames that over OUT only once the write and
 * the optional check have succeeded, deleting it on each failure.
 */
#include "ReplaceFile.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace corvalis_app {

namespace fs = std::filesystem;

bool replaceFile(const fs::path& out, const std::string& text, const std::string& command,
                 const std::function<bool(const fs::path& written)>& accept) {
    std::error_code error;
    if (out.has_parent_path()) {
        // An error here prints nothing by itself; a folder still missing makes the write below
        // fail, and that reports it.
        fs::create_directories(out.parent_path(), error);
    }
    const fs::path partial = out.string() + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << text;
        // Pushes buffered bytes out now, so that a full disk is seen by the test below.
        file.flush();
        if (!file) {
            fs::remove(partial, error);
            std::fprintf(stderr, "corvalis %s: cannot write '%s'\n", command.c_str(), out.c_str());
            return false;
        }
    }
    if (accept && !accept(partial)) {
        fs::remove(partial, error);
        return false;
    }
    fs::rename(partial, out, error);
    if (error) {
        fs::remove(partial, error);
        std::fprintf(stderr, "corvalis %s: cannot write '%s': %s\n", command.c_str(), out.c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

} // namespace corvalis_app
