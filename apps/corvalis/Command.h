#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvalis_app {

// A subcommand of `corvalis`. Each lives in its own file under commands/ and registers
// itself with a static CommandRegistration; main() dispatches on the first argument.
// The handler gets the arguments after the subcommand's name and returns the exit code.
using CommandHandler = int (*)(const std::vector<std::string>& args);

struct Command {
    std::string name;
    std::string usage; // one line, shown by `corvalis help`
    CommandHandler run = nullptr;
};

const std::vector<Command>& commands();
const Command* findCommand(std::string_view name);

struct CommandRegistration {
    CommandRegistration(std::string name, std::string usage, CommandHandler run);
};

} // namespace corvalis_app
