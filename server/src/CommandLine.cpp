/*
 * Turns the program's arguments into a checked CommandLine value or throws UsageError. A single
 * table of commands drives the lookup, the operand count, the help text and the question whether a
 * command needs a configuration file. parseCommandLine first pulls out --config and the help flags
 * wherever they stand, takes the first remaining word as the command and the rest as its operands.
 * It then hands them to parseInit for init and to checkOperands for the other commands. Both
 * report errors through fail, which adds the usage of the command concerned.
 */
#include "CommandLine.h"

#include "Store.h"
#include "Validation.h"

#include <charconv>
#include <optional>
#include <sstream>

namespace corvalis::server {

namespace {

struct CommandSpec {
    const char* name;
    const char* operands; // as the usage shows them; [X] is optional
    const char* summary;  // '\n' continues on the next line
    bool usesStore;
};

// A new command needs a row here, and checks beyond the operand count go into checkOperands. The
// operands text is read by code too: for commands that reach checkOperands, each space-separated
// word stands for one operand. Alternatives are therefore written max|last|sum without spaces, and
// optional operands come last.
const CommandSpec kCommands[] = {
    {"serve", "", "serve (the default)", false},
    {"init", "[--dir D] [--plain-http] [--port N] [--database-url URL] [--client-config FILE]",
     "configuration, database, title, application and a\nself-signed certificate in D (default: .);\n"
     "with a PostgreSQL URL, the store is that database;\nFILE: the game's client configuration for it",
     false},
    {"help", "[COMMAND]", "this text, or one command's usage", false},
    {"migrate", "", "apply database migrations", true},
    {"add-title", "ID [NAME]", "add a title (1 to 16 hex digits)", true},
    {"ban", "PLAYER", "ban a player and end its sessions\n(PLAYER: e-mail address or player id)", true},
    {"unban", "PLAYER", "lift a player's ban", true},
    {"add-app", "APPID [TOKEN] [NAME]", "add an own-login application (prints the token)", true},
    {"allow", "APPID PLAYER", "add a player to an application's allow-list", true},
    {"set-aggregation", "TITLE STAT max|last|sum", "how a statistic of a title aggregates", true},
    {"seed-leaderboard", "TITLE STAT COUNT", "benchmark data: COUNT accounts with values", true},
    {"hash-bench", "[N]", "time N Argon2id hashes with the configured cost", false},
};

constexpr std::size_t kSummaryColumn = 37;

const CommandSpec* findCommand(const std::string& name) {
    for (const auto& c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

std::vector<std::string> words(const char* text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

std::string synopsis(const CommandSpec& c) {
    return *c.operands ? std::string(c.name) + " " + c.operands : std::string(c.name);
}

// Adds indent spaces after each line break, so continuation lines stand under the first one. The
// caller has to place the first line itself.
std::string summaryLines(const CommandSpec& c, std::size_t indent) {
    std::string out;
    for (const char* p = c.summary; *p; ++p) {
        out.push_back(*p);
        if (*p == '\n')
            out.append(indent, ' ');
    }
    return out;
}

// Being [[noreturn]], it lets callers go on as if their check had passed, as positiveCount does
// when it dereferences its optional. The spec must be a row of kCommands, because usage looks the
// command up again by name.
[[noreturn]] void fail(const CommandSpec& c, const std::string& what) {
    throw UsageError(std::string(c.name) + ": " + what + "\n" + usage(c.name));
}

std::string inQuotes(const std::string& s) {
    return "\"" + s + "\"";
}

// from_chars accepts a leading minus but no plus sign or blanks, and reports overflow through ec.
// Comparing end with the end of the text refuses leftovers: "12x" stops after 12 and gives
// nullopt, as does an empty string.
std::optional<int64_t> parseInteger(const std::string& s) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

int64_t positiveCount(const CommandSpec& c, const std::string& name, const std::string& s) {
    auto v = parseInteger(s);
    if (!v || *v < 1)
        fail(c, name + " must be a positive whole number, not " + inQuotes(s));
    return *v;
}

void checkTitle(const CommandSpec& c, const std::string& id) {
    if (!isValidTitleId(id))
        fail(c, "a title id has 1 to 16 hex digits, not " + inQuotes(id));
}

void checkStatistic(const CommandSpec& c, const std::string& name) {
    if (!isValidStatisticName(name))
        fail(c, "a statistic name has 1 to 64 characters and no control characters, not " + inQuotes(name));
}

void checkNotEmpty(const CommandSpec& c, const std::string& operand, const std::string& value) {
    if (value.empty())
        fail(c, operand + " is empty");
}

// ops refers to out.operands itself, so the loop must not change that list while it fills the
// other fields. A repeated option overwrites the earlier value.
void parseInit(const CommandSpec& c, const std::vector<std::string>& ops, CommandLine& out) {
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const std::string& o = ops[i];
        // Moves i on to the option's value, so that the loop's own ++i steps past it. For "--port
        // 9000" at positions 0 and 1, i becomes 1 here and 2 in the next round.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= ops.size())
                fail(c, o + " needs a value");
            return ops[++i];
        };
        if (o == "--plain-http") {
            out.plainHttp = true;
        } else if (o == "--dir") {
            const std::string& d = value();
            checkNotEmpty(c, "--dir", d);
            out.initDir = d;
        } else if (o == "--database-url") {
            const std::string& url = value();
            // rfind from position 0 can match at the start alone, which makes it a prefix test.
            if (url.rfind("postgresql://", 0) != 0 && url.rfind("postgres://", 0) != 0)
                fail(c, "--database-url needs a postgresql:// URL, not " + inQuotes(url));
            out.databaseUrl = url;
        } else if (o == "--client-config") {
            const std::string& file = value();
            checkNotEmpty(c, "--client-config", file);
            out.clientConfig = file;
        } else if (o == "--port") {
            const std::string& p = value();
            auto port = parseInteger(p);
            // The range is tested on the 64-bit value before the cast; 4294967297 would become 1
            // as an int and pass.
            if (!port || *port < 0 || *port > 65535)
                fail(c, "--port needs a number from 0 to 65535, not " + inQuotes(p));
            out.port = static_cast<int>(*port);
        } else {
            fail(c, "unknown option " + inQuotes(o));
        }
    }
    // Port 0 is chosen when the server starts, so no file written now could name it.
    if (!out.clientConfig.empty() && out.port == 0)
        fail(c, "--client-config needs the server's own --port, not 0");
}

// Arity from the usage line, then what each command's operands must be.
void checkOperands(const CommandSpec& c, CommandLine& out) {
    const auto& ops = out.operands;
    // For add-app the words are APPID, [TOKEN] and [NAME], so one operand is required and three
    // are the limit. An empty operands text gives no words, and then any argument is unexpected.
    auto names = words(c.operands);
    std::size_t required = 0;
    for (const auto& n : names)
        if (n.front() != '[')
            ++required;
    // The first absent operand has the index ops.size(): "allow" with one operand reports PLAYER.
    // This works because required operands precede optional ones.
    if (ops.size() < required)
        fail(c, "missing " + names[ops.size()]);
    if (ops.size() > names.size())
        fail(c, "unexpected argument " + inQuotes(ops[names.size()]));

    const std::string name = c.name;
    // The count test above lets these branches index required operands directly; optional ones
    // need their own size test. Commands without a branch, such as migrate, have their count
    // checked and nothing more.
    if (name == "add-title") {
        checkTitle(c, ops[0]);
    } else if (name == "ban" || name == "unban") {
        checkNotEmpty(c, "PLAYER", ops[0]);
    } else if (name == "add-app") {
        checkNotEmpty(c, "APPID", ops[0]);
        if (ops.size() > 1)
            checkNotEmpty(c, "TOKEN", ops[1]);
    } else if (name == "allow") {
        checkNotEmpty(c, "APPID", ops[0]);
        checkNotEmpty(c, "PLAYER", ops[1]);
    } else if (name == "set-aggregation") {
        checkTitle(c, ops[0]);
        checkStatistic(c, ops[1]);
        if (!parseAggregation(ops[2]))
            fail(c, "the aggregation is max, last or sum, not " + inQuotes(ops[2]));
    } else if (name == "seed-leaderboard") {
        checkTitle(c, ops[0]);
        checkStatistic(c, ops[1]);
        out.count = positiveCount(c, "COUNT", ops[2]);
    } else if (name == "hash-bench") {
        out.count = ops.empty() ? 20 : positiveCount(c, "N", ops[0]);
    }
}

} // namespace

// An empty command, as left by a plain request for help, is not in the table and gives false.
bool CommandLine::needsConfigFile() const {
    const CommandSpec* c = findCommand(command);
    return c && c->usesStore;
}

std::string usage(const std::string& command) {
    if (const CommandSpec* c = findCommand(command))
        return "usage: corvalis-server [--config FILE] " + synopsis(*c) + "\n  " + summaryLines(*c, 2) + "\n";
    std::string out = "usage: corvalis-server [--config FILE] [COMMAND ...]\ncommands:\n";
    for (const auto& c : kCommands) {
        std::string line = "  " + synopsis(c);
        // At least one blank must separate synopsis and summary. "  add-title ID [NAME]" has 21
        // characters and gets 16 blanks; the line for set-aggregation has 41, so its summary
        // starts on a new line at the same column.
        if (line.size() + 1 > kSummaryColumn)
            line += "\n" + std::string(kSummaryColumn, ' ');
        else
            line.append(kSummaryColumn - line.size(), ' ');
        out += line + summaryLines(c, kSummaryColumn) + "\n";
    }
    out += "The configuration is --config, else $CORVALIS_CONFIG, else ./corvalis.toml if present;\n"
           "the commands on the database need one (`init` writes it).\n";
    return out;
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine out;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--config") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                throw UsageError("--config needs a FILE; `corvalis-server help` shows the usage");
            out.configPath = args[++i];
        } else if (args[i] == "--help" || args[i] == "-h") {
            out.help = true;
        } else {
            rest.push_back(args[i]);
        }
    }
    // With no words left, the default command "serve" stays in place and has no operands.
    if (!rest.empty()) {
        out.command = rest.front();
        out.operands.assign(rest.begin() + 1, rest.end());
    }
    // Rewrites "help ban" into the form that "ban --help" produces: help set and command "ban".
    // The operands are cleared because they named the command to explain and are not its
    // arguments.
    if (out.command == "help") {
        out.help = true;
        if (out.operands.size() > 1)
            fail(*findCommand("help"), "unexpected argument " + inQuotes(out.operands[1]));
        out.command = out.operands.empty() ? "" : out.operands.front();
        out.operands.clear();
        if (out.command.empty())
            return out;
    } else if (out.help && rest.empty()) {
        out.command = "";
        return out;
    }
    const CommandSpec* spec = findCommand(out.command);
    if (!spec)
        throw UsageError("unknown command " + inQuotes(out.command) +
                         "; `corvalis-server help` lists the commands");
    // Returning before the operand checks lets "ban --help" work without a PLAYER. An unknown
    // command has already been refused, with or without help.
    if (out.help)
        return out;
    if (out.command == "init")
        parseInit(*spec, out.operands, out);
    else
        checkOperands(*spec, out);
    return out;
}

} // namespace corvalis::server
