/*
 * Holds the process-wide list of subcommands and builds the help text from it. Constructing a
 * CommandRegistration appends an entry, which happens during static initialisation for the
 * namespace-scope objects in the command files. Lookup and listing then read the same vector, in
 * registration order.
 */
#include "Command.h"

#include <algorithm>

namespace corvalis_app {
namespace {

// A function-local static is built on first use, so a registration in another file works even if
// it runs before this file's initialisers.
std::vector<Command>& registry() {
    static std::vector<Command> all;
    return all;
}

} // namespace

const std::vector<Command>& commands() { return registry(); }

const Command* findCommand(std::string_view name) {
    const auto& all = registry();
    // The first match wins if a name is registered twice. The pointer lasts until a later
    // registration makes the vector grow.
    auto it = std::find_if(all.begin(), all.end(), [&](const Command& c) { return c.name == name; });
    return it == all.end() ? nullptr : &*it;
}

std::string helpText(const Command& command) {
    const std::size_t gap = command.usage.find("   ");
    std::string text = "usage: corvalis " + command.usage.substr(0, gap) + "\n";
    // Without the three-space gap, the whole usage string has already gone into the synopsis line.
    if (gap != std::string::npos) {
        const std::size_t what = command.usage.find_first_not_of(' ', gap);
        text += "\n" + command.usage.substr(what == std::string::npos ? command.usage.size() : what) + "\n";
    }
    if (!command.details.empty()) {
        text += "\n" + command.details;
        if (text.back() != '\n') {
            text += "\n";
        }
    }
    return text;
}

bool asksForHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& arg) { return arg == "--help" || arg == "-h"; });
}

CommandRegistration::CommandRegistration(std::string name, std::string usage, CommandHandler run)
    : CommandRegistration(std::move(name), std::move(usage), {}, run) {}

CommandRegistration::CommandRegistration(std::string name, std::string usage, std::string details,
                                         CommandHandler run) {
    registry().push_back(Command{std::move(name), std::move(usage), std::move(details), run});
}

} // namespace corvalis_app
