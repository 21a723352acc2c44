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
    // One line, "SYNOPSIS   WHAT IT DOES" (three spaces between), listed by `corvalis help`.
    std::string usage;
    // Optional lines after it in the command's own help: its options, its exit codes.
    std::string details;
    CommandHandler run = nullptr;
};

const std::vector<Command>& commands();
const Command* findCommand(std::string_view name);

// What `corvalis help NAME` and `corvalis NAME --help` print: the usage, then the details.
std::string helpText(const Command& command);
// Whether ARGS ask for the command's help rather than a run of it.
bool asksForHelp(const std::vector<std::string>& args);

struct CommandRegistration {
    CommandRegistration(std::string name, std::string usage, CommandHandler run);
    CommandRegistration(std::string name, std::string usage, std::string details, CommandHandler run);
};

} // namespace corvalis_app
