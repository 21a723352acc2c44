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
    bool summaryLine = false;           // the summary holds only the line's run state
    std::string assetsDir;              // the player's own asset folder, before CORVALIS_ASSETS
    bool autoplay = false;              // tap guides turn the line; the start tap is given
    std::string clientConfigFile;       // the client configuration; default: the player's own, else a local server
};

// Runs a scene on the deterministic clock with scripted input and writes the log (closed by a
// line on how the run ended) and a JSON summary. Returns the process exit code: 0 on a
// completed run, 1 when the scene or the input script could not be used (reported on
// standard error).
int runHeadless(const RunOptions& options);

class InputScript;
struct ScreenPoint;

// Places an input script's clicks on the UI elements of WORLD by their paths.
std::function<std::optional<ScreenPoint>(const std::string& path)> elementLocator(platform::World& world);

// Loads the run's scene into WORLD on the deterministic clock, with the autoplay switch thrown
// before the creation calls when asked. A scene name that fits no scene but one when case is
// ignored stands for that one; a level that Escape cannot restart (outside the build list)
// is warned about. Returns the problems (logged) when it did not load.
std::vector<platform::LoadIssue> loadForRun(platform::World& world, const RunOptions& options);

// Steps WORLD through the run's frames with the script's input (and the autoplay start taps);
// returns the number of frames played.
std::uint64_t playFrames(platform::World& world, const RunOptions& options, InputScript& script);

// The summary of WORLD: the line's run state, every reflected field of the components of the
// types asked for, and every preference key with its type and value.
nlohmann::json buildSummary(platform::World& world, const std::vector<std::string>& types,
                            std::uint64_t framesRun);
// The summary limited to the line's run state.
nlohmann::json buildLineSummary(const platform::World& world, std::uint64_t framesRun);

// Parses `run` arguments into OPTIONS; false with ERROR on bad arguments.
bool parseRunArguments(const std::vector<std::string>& args, RunOptions& options, std::string& error);

} // namespace corvalis_app
