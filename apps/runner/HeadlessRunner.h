#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/LoadIssue.h"

namespace platform {
class World;
}

namespace corvalis_app {

struct RunOptions {
    std::string scene;                  // a scene name from the build list, or a path to a .json file
    std::optional<std::uint64_t> frames;
    std::optional<double> seconds;      // used when FRAMES is not given; default 10
    double fps = 120;
    std::string inputFile;
    std::string prefsDir;               // default: the user's data folder
    std::string logFile;
    std::string summaryFile;
    std::vector<std::string> summaryOf; // component types whose fields the summary lists
    bool autoplay = false;              // tap guides turn the line; the start tap is given
};

// Runs a scene on the deterministic clock with scripted input and writes the log and a JSON
// summary. Returns the process exit code: 0 on a completed run, 1 when the scene or the input
// script could not be used (reported on standard error).
int runHeadless(const RunOptions& options);

class InputScript;

// Loads the run's scene into WORLD on the deterministic clock, with the autoplay switch thrown
// before the creation calls when asked. Returns the problems (logged) when it did not load.
std::vector<platform::LoadIssue> loadForRun(platform::World& world, const RunOptions& options);

// Steps WORLD through the run's frames with the script's input (and the autoplay start taps);
// returns the number of frames played.
std::uint64_t playFrames(platform::World& world, const RunOptions& options, InputScript& script);

// The summary of WORLD: every reflected field of the components of the types asked for, and
// every preference key with its type and value.
nlohmann::json buildSummary(platform::World& world, const std::vector<std::string>& types,
                            std::uint64_t framesRun);

// Parses `run` arguments into OPTIONS; false with ERROR on bad arguments.
bool parseRunArguments(const std::vector<std::string>& args, RunOptions& options, std::string& error);

} // namespace corvalis_app
