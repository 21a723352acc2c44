#pragma once
// The command line of corvalis-server, checked whole before anything is opened or written:
// a wrong command or argument must not leave a database, a configuration or a folder behind.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvalis::server {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    std::string command = "serve";
    std::vector<std::string> operands; // checked for the command
    std::string configPath;            // --config; empty when not given
    bool help = false;                 // `help [COMMAND]`, --help or -h: print usage, do nothing else
    // init
    std::filesystem::path initDir = ".";
    bool plainHttp = false;
    int port = 8443;
    std::string databaseUrl; // empty: SQLite in the folder
    std::filesystem::path clientConfig; // --client-config: the game's configuration for this server; empty: none
    // hash-bench N, seed-leaderboard COUNT
    int64_t count = 0;

    // True for the commands that work on the database named by a configuration file.
    bool needsConfigFile() const;
};

// Throws UsageError with a message naming the command and what is wrong.
CommandLine parseCommandLine(const std::vector<std::string>& args);
// The whole usage text, or one command's usage when `command` names one.
std::string usage(const std::string& command = "");

} // namespace corvalis::server
