// `corvalis shot`: a headless run on the deterministic clock, like `corvalis run`, whose
// last frame is drawn offscreen to a PNG.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "AssetRoots.h"
#include "Command.h"
#include "HeadlessRunner.h"
#include "InputScript.h"
#include "RunEnding.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/prefs/UserDataFolder.h"
#include "platform/present/Display.h"
#include "platform/present/RenderBridge.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/SceneManager.h"
#include "platform/video/MediaVideoDecoder.h"
#include "platform/video/VideoSystem.h"

namespace corvalis_app {
namespace {

// Leaves out the summary options of `run`, which the parser below refuses by name.
constexpr const char* kUsage =
    "shot SCENE [--frames N | --seconds S] [--fps F] [--autoplay] [--input FILE] [--size WxH] [--prefs DIR] "
    "[--assets DIR] [--log FILE] -o OUT.png";

// The runner's options plus what only the picture needs. The size holds unless --size is given,
// while an empty output means that none was named and is refused after parsing.
struct ShotOptions {
    RunOptions run;
    int width = 1280;
    int height = 720;
    std::string output;
};

// Takes "1280x720": the 'x' is at 4, the first number uses 4 characters and the second uses 8 - 4
// - 1 = 3. Comparing these counts refuses trailing text such as "1280x720p", which std::stoi alone
// would accept. On false the two numbers may already have been overwritten, so the caller must
// give up.
bool parseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) {
        return false;
    }
    // std::stoi throws for a side without digits ("x720") and for a number too big for int; both
    // end as a plain false.
    try {
        std::size_t usedWidth = 0, usedHeight = 0;
        width = std::stoi(text.substr(0, x), &usedWidth);
        height = std::stoi(text.substr(x + 1), &usedHeight);
        return usedWidth == x && usedHeight == text.size() - x - 1 && width > 0 && height > 0 && width <= 8192 &&
               height <= 8192;
    } catch (...) {
        return false;
    }
}

// The picture's own options are taken here; the rest are the runner's.
bool parseShotArguments(const std::vector<std::string>& args, ShotOptions& options, std::string& error) {
    std::vector<std::string> runArgs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "--size" || arg == "-o" || arg == "--output";
        // Tested before any ++i below, so reading the value cannot run past the end.
        if (takesValue && i + 1 >= args.size()) {
            error = arg + " needs a value";
            return false;
        }
        if (arg == "--size") {
            if (!parseSize(args[++i], options.width, options.height)) {
                error = "--size needs WIDTHxHEIGHT, each 1 to 8192";
                return false;
            }
        } else if (takesValue) {
            options.output = args[++i];
        } else if (arg == "--summary" || arg == "--summary-of" || arg == "--summary-line") {
            // Refused here because the runner's parser, to which the other options go, also serves
            // `run`, where these three are valid.
            error = "unknown option " + arg;
            return false;
        } else {
            // Keeps the order, so an option and its value stay neighbours for the runner's parser.
            runArgs.push_back(arg);
        }
    }
    if (!parseRunArguments(runArgs, options.run, error)) {
        return false;
    }
    if (options.output.empty()) {
        error = "no output picture given (-o OUT.png)";
        return false;
    }
    // Only an explicit zero is refused; with no --frames the optional is empty and the length is
    // left to the runner.
    if (options.run.frames && *options.run.frames == 0) {
        error = "--frames must be at least 1: the last frame is the picture";
        return false;
    }
    return true;
}

// Plays the run into WORLD and draws its last frame; the exit code.
int playAndDraw(const ShotOptions& options, InputScript& script, platform::gfx::Renderer& renderer) {
    const RunOptions& run = options.run;
    platform::World world;
    // The bridge is attached before the decoder asks it for a frame sink and before the scene
    // loads. Once attached, each way out of this function detaches it while the world still
    // exists; a new early return must do the same. The renderer belongs to the display opened in
    // shot(), which outlives this world.
    auto& bridge = world.system<platform::present::RenderBridge>();
    bridge.attach(renderer, {static_cast<float>(options.width), static_cast<float>(options.height)});
    // Videos show in the picture; waiting for each of their frames keeps the shot exact.
    world.system<platform::VideoSystem>().setDecoder(std::make_unique<platform::MediaVideoDecoder>(
        bridge.frameSink(), platform::MediaVideoDecoder::Options{std::chrono::seconds(10)}));
    const auto issues = loadForRun(world, run);
    if (!issues.empty()) {
        std::fprintf(stderr, "corvalis shot: the scene did not load:\n%s", platform::describeIssues(issues).c_str());
        bridge.detach();
        return 1;
    }
    playFrames(world, run, script);
    platform::Log::write(describeRunEnding(world));
    // Done before drawing, so a picture that cannot be written does not keep the run's preferences
    // from being flushed.
    platform::Preferences::store().flush();
    // Needs the bridge still attached, hence the detach only after it; the result is kept so that
    // detaching happens on failure too.
    const bool written = renderer.renderToPng(bridge.frame(), options.width, options.height, options.output);
    bridge.detach();
    if (!written) {
        std::fprintf(stderr, "corvalis shot: cannot write the picture '%s'\n", options.output.c_str());
        return 1;
    }
    return 0;
}

// Cheap checks come first: bad arguments give 2, then an unusable script or log file gives 1, all
// before the asset folders, preferences and display are set up.
int shot(const std::vector<std::string>& args) {
    ShotOptions options;
    std::string error;
    if (!parseShotArguments(args, options, error)) {
        std::fprintf(stderr, "corvalis shot: %s\nusage: corvalis %s\n", error.c_str(), kUsage);
        return 2;
    }
    InputScript script;
    if (!options.run.inputFile.empty() && !script.parseFile(options.run.inputFile, error)) {
        std::fprintf(stderr, "corvalis shot: %s\n", error.c_str());
        return 1;
    }
    if (!options.run.logFile.empty() && !platform::Log::openFile(options.run.logFile)) {
        std::fprintf(stderr, "corvalis shot: cannot write the log file '%s'\n", options.run.logFile.c_str());
        return 1;
    }
    setUpAssetRoots(options.run.assetsDir);
    const std::filesystem::path prefsFolder =
        options.run.prefsDir.empty() ? platform::userDataFolder() : std::filesystem::path(options.run.prefsDir);
    // Must precede playAndDraw, which flushes this store at the end of the run.
    platform::Preferences::install(std::make_unique<platform::PreferenceStore>(prefsFolder));

    platform::WindowOptions windowOptions;
    windowOptions.hidden = true;
    // The window is hidden in either case; offscreen is chosen only where no display is available,
    // such as on a build server.
    windowOptions.offscreen = !platform::present::Display::displayAvailable();
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    auto display = platform::present::Display::open(windowOptions, error);
    // Stands as the result when no renderer could be opened.
    int exitCode = 1;
    if (!display) {
        std::fprintf(stderr, "corvalis shot: no renderer: %s\n", error.c_str());
    } else {
        exitCode = playAndDraw(options, script, *display->renderer);
    }
    // Reached with and without a renderer. The returns above all happen before a log file has been
    // opened successfully, so they have none to close.
    platform::Log::closeFile();
    return exitCode;
}

// Passes no details text, unlike `run` and `validate`, so the usage line is the only help text
// supplied here.
const CommandRegistration registration{
    "shot", std::string(kUsage) + "   play a scene headless like `run` and draw its last frame to a PNG", &shot};

} // namespace
} // namespace corvalis_app
