/*
 * Picks a command by the first argument and runs it with the rest, its result being the exit code.
 * Help words are handled before the lookup, and a request for help among a command's arguments
 * before it runs. An unknown name gives 2.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"

namespace {

int listCommands() {
    std::printf("usage: corvalis COMMAND [ARGS...]\n\ncommands:\n");
    // A copy, so sorting leaves the registered list as it was.
    auto sorted = corvalis_app::commands();
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& command : sorted) {
        std::printf("  %s\n", command.usage.c_str());
    }
    std::printf("\n'corvalis help COMMAND' or 'corvalis COMMAND --help' tells more about one.\n");
    return 0;
}

int unknownCommand(const std::string& name) {
    std::fprintf(stderr, "corvalis: unknown command '%s' (try 'corvalis help')\n", name.c_str());
    return 2;
}

int printHelp(const corvalis_app::Command& command) {
    std::printf("%s", corvalis_app::helpText(command).c_str());
    return 0;
}

// `corvalis help [COMMAND]`.
int help(const std::vector<std::string>& args) {
    if (args.empty() || args.front() == "help" || args.front() == "--help" || args.front() == "-h") {
        return listCommands();
    }
    if (args.size() > 1) {
        std::fprintf(stderr, "usage: corvalis help [COMMAND]\n");
        return 2;
    }
    const auto* command = corvalis_app::findCommand(args.front());
    return command ? printHelp(*command) : unknownCommand(args.front());
}

} // namespace

int main(int argc, char** argv) {
    // Skips the program and command names: `run a.json --fps 60` leaves three arguments. The min
    // keeps the start within argv when argc is 0 or 1, giving an empty list.
    std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    // Without arguments the program starts the "play" command.
    const std::string name = argc > 1 ? argv[1] : "play";
    if (name == "help" || name == "--help" || name == "-h") {
        return help(args);
    }
    const auto* command = corvalis_app::findCommand(name);
    if (!command) {
        return unknownCommand(name);
    }
    if (corvalis_app::asksForHelp(args)) {
        return printHelp(*command);
    }
    return command->run(args);
}
