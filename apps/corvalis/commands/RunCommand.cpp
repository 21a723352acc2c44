/*
 * Puts the `run` command on the program's command list and turns its arguments into a headless
 * run. The registration object at the end is built during start-up and carries the usage line, the
 * help text and the function to call, so main reaches the command by name alone. Parsing and
 * playing are both handed on; what stays here is the wording and the exit code for bad arguments.
 */
#include <cstdio>

#include "Command.h"
#include "HeadlessRunner.h"

namespace corvalis_app {
namespace {

// Begins with the command's own name because it is printed straight after "corvalis " in an error,
// and is also the start of the line in the command list.
constexpr const char* kUsage =
    "run SCENE [--frames N | --seconds S] [--fps F] [--input FILE] [--autoplay] [--prefs DIR] [--assets DIR] "
    "[--client-config FILE] [--log FILE] [--summary FILE] [--summary-of TYPE]... [--summary-line]";

// Limits and defaults are only told here, not applied, so a change in the argument parser needs
// the same change in this text.
constexpr const char* kDetails =
    "SCENE is a scene's name (scenes/SCENE.json in the asset folders) or a path to a scene file.\n"
    "\n"
    "  --frames N         play N frames (default: 10 seconds' worth; at most 24 hours' worth)\n"
    "  --seconds S        play S seconds of the deterministic clock (at most 86400)\n"
    "  --fps F            frames per second of that clock (default 120, at most 10000)\n"
    "  --input FILE       the input script: one event a line, e.g. '1 tap' or '0.75s tap'\n"
    "  --autoplay         the tap guides turn the line and the start tap is given\n"
    "  --prefs DIR        the preference folder (default: $XDG_DATA_HOME/corvalis)\n"
    "  --assets DIR       your own asset folder, searched before the shipped one (in place of\n"
    "                     CORVALIS_ASSETS)\n"
    "  --client-config FILE\n"
    "                     the server of the online screens (docs/client-config.md; default:\n"
    "                     $XDG_CONFIG_HOME/corvalis/client.toml, else a local server)\n"
    "  --log FILE         the log, also on standard error; its last line says how the run ended\n"
    "  --summary FILE     the JSON summary (default: standard output)\n"
    "  --summary-of TYPE  list the fields of the components of TYPE (repeatable; default MainLine)\n"
    "  --summary-line     limit the summary to the line's run state\n"
    "\n"
    "Exits 0 when the run was played, 1 when the scene, the input script or the client\n"
    "configuration cannot be used, 2 on bad arguments. More in docs/level-format.md,\n"
    "\"Playing a scene headless\".\n";

int run(const std::vector<std::string>& args) {
    RunOptions options;
    std::string error;
    if (!parseRunArguments(args, options, error)) {
        std::fprintf(stderr, "corvalis run: %s\nusage: corvalis %s\n", error.c_str(), kUsage);
        // Bad arguments end with 2 before anything is played; otherwise the runner's result is the
        // exit code.
        return 2;
    }
    return runHeadless(options);
}

const CommandRegistration registration{
    "run", std::string(kUsage) + "   play a scene headless on the deterministic clock", kDetails, &run};

} // namespace
} // namespace corvalis_app
