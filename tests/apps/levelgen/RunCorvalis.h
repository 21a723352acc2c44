#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace levelgen_test {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Runs the game's executable with ARGS (quoted by the caller) and returns its exit status;
// its standard output and error go to the files "out" and "err" in FOLDER.
inline int runCorvalis(const std::string& args, const std::filesystem::path& folder) {
    const std::string command = std::string("'") + CORVALIS_EXE + "' " + args + " >'" +
                                (folder / "out").string() + "' 2>'" + (folder / "err").string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace levelgen_test
