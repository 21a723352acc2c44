#include "Command.h"

#include <algorithm>

namespace corvalis_app {
namespace {

std::vector<Command>& registry() {
    static std::vector<Command> all;
    return all;
}

} // namespace

const std::vector<Command>& commands() { return registry(); }

const Command* findCommand(std::string_view name) {
    const auto& all = registry();
    auto it = std::find_if(all.begin(), all.end(), [&](const Command& c) { return c.name == name; });
    return it == all.end() ? nullptr : &*it;
}

CommandRegistration::CommandRegistration(std::string name, std::string usage, CommandHandler run) {
    registry().push_back(Command{std::move(name), std::move(usage), run});
}

} // namespace corvalis_app
