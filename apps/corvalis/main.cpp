#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"

namespace {

int printHelp() {
    std::printf("usage: corvalis COMMAND [ARGS...]\n\ncommands:\n");
    auto sorted = corvalis_app::commands();
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& command : sorted) {
        std::printf("  %s\n", command.usage.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    const std::string name = argc > 1 ? argv[1] : "play";
    if (name == "help" || name == "--help" || name == "-h") {
        return printHelp();
    }
    const auto* command = corvalis_app::findCommand(name);
    if (!command) {
        std::fprintf(stderr, "corvalis: unknown command '%s' (try 'corvalis help')\n", name.c_str());
        return 2;
    }
    return command->run(args);
}
