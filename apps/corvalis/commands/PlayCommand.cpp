// `corvalis play`: the game in a window, on the real-time clock with the sound card.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "AssetRoots.h"
#include "ClientConfigSetup.h"
#include "Command.h"
#include "HeadlessRunner.h"
#include "MakeLevel.h"
#include "SceneCatalog.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MusicClock.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/prefs/UserDataFolder.h"
#include "platform/present/Display.h"
#include "platform/present/RenderBridge.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/UiSystem.h"
#include "platform/video/MediaVideoDecoder.h"
#include "platform/video/VideoSystem.h"
#include "platform/window/FramePacer.h"

namespace corvalis_app {
namespace {

constexpr const char* kUsage =
    "play [SCENE | --from-audio SONG] [--prefs DIR] [--client-config FILE] [--fps N] [--offscreen] [--frames N]";

struct PlayOptions {
    // With --from-audio, play replaces this by the name of the level it made.
    std::string scene;           // a scene name from the build list, or a path to a .json file;
                                 // empty: the front of the game (frontScene)
    std::string prefsDir;              // default: the player's data folder
    std::string clientConfigFile;      // default: the player's own, else a local server
    std::optional<int> fps;            // the player's frame cap: beats what the game asks for
    bool offscreen = false;            // draw with no display, unseen
    std::optional<std::uint64_t> frames;  // close after this many (smoke tests)
    std::filesystem::path song;        // make a level of it first, into the player's levels, and play that
};

// The digit test comes first because stoull would also take leading spaces and signs, and would
// wrap "-1" to a huge number. What is left to fail is a number beyond 64 bits, hence the single
// exception type caught.
std::optional<unsigned long long> wholeNumber(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    try {
        return std::stoull(text);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

bool parsePlayArguments(const std::vector<std::string>& args, PlayOptions& options, std::string& error) {
    // Kept apart from options.scene because an empty argument counts as a scene too: it means the
    // front of the game, and a second scene after it is still refused.
    bool sceneGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--offscreen") {
            options.offscreen = true;
        } else if (arg == "--from-audio" && i + 1 < args.size()) {
            options.song = args[++i];
        } else if (arg == "--prefs" || arg == "--client-config" || arg == "--frames" || arg == "--fps") {
            // One check for the four options that take a value; the value itself may begin with
            // '-'.
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            const std::string& value = args[++i];
            if (arg == "--prefs") {
                options.prefsDir = value;
            } else if (arg == "--client-config") {
                options.clientConfigFile = value;
            } else if (arg == "--frames") {
                // 0 is accepted: the scene loads and the program closes without drawing a frame.
                options.frames = wholeNumber(value);
                if (!options.frames) {
                    error = "--frames needs a whole number";
                    return false;
                }
            } else {
                using platform::Application;
                const auto fps = wholeNumber(value);
                // Compared before the cast to int, so 4294967326 is refused here; narrowed first,
                // it could pass as 30.
                if (!fps || *fps < Application::kMinFrameRate || *fps > Application::kMaxFrameRate) {
                    error = "--fps needs a whole number of frames per second from " +
                            std::to_string(Application::kMinFrameRate) + " to " +
                            std::to_string(Application::kMaxFrameRate) + ", not '" + value + "'";
                    return false;
                }
                options.fps = static_cast<int>(*fps);
            }
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (sceneGiven) {
            error = "more than one scene given";
            return false;
        } else {
            options.scene = arg;
            sceneGiven = true;
        }
    }
    return true;
}

// The window's input in the terms of the engine: the pointer in screen units, which the
// UiSystem is told are the window's drawable pixels. Typed text goes straight to the
// focused text field; Return ends its edit through the UI.
platform::InputFrame inputFrom(const platform::WindowInput& in, platform::UiSystem& ui) {
    platform::InputFrame frame;
    frame.pointerHeld = in.pointerHeld;
    frame.pointerPressed = in.pointerPressed;
    frame.pointerReleased = in.pointerReleased;
    frame.pointerX = in.pointerX;
    frame.pointerY = in.pointerY;
    // The window reports a pointer position with each poll, so the frame is marked as having one
    // even when no button is down.
    frame.pointerHasPosition = true;
    if (in.spacePressed) {
        frame.pressKey(platform::Key::Space);
    }
    if (in.escapePressed) {
        frame.pressKey(platform::Key::Escape);
    }
    if (in.leftAltPressed) {
        frame.pressKey(platform::Key::LeftAlt);
    }
    if (in.rightAltPressed) {
        frame.pressKey(platform::Key::RightAlt);
    }
    if (in.enterPressed) {
        frame.pressKey(platform::Key::Return);
    }
    // Edits the field at once, before stepFrame runs, so the step sees the new text. Without a
    // focused field the typed text is dropped.
    if (platform::InputField* field = ui.focusedInput()) {
        // Typed text goes in before the deletions of the same poll: "ab" with one backspace leaves
        // "a".
        if (!in.text.empty()) {
            field->insertText(in.text);
        }
        for (int i = 0; i < in.backspaces; ++i) {
            field->deleteLastCharacter();
        }
    }
    return frame;
}

// The game starts at build index 0 (the log-in); while that scene is not shipped, at "Home".
std::string frontScene() {
    const auto& build = platform::SceneManager::buildList();
    const auto shipped = sceneNames();
    // The first build entry counts only if the catalogue has the scene as well; an empty build
    // list also leads to "Home".
    if (!build.empty() && std::find(shipped.begin(), shipped.end(), build.front()) != shipped.end()) {
        return build.front();
    }
    return "Home";
}

// The player's cap when given, else the game's latest request, else the default.
int targetFrameRate(const PlayOptions& options, const platform::Application& application) {
    // Read anew for each frame. With --fps 30 and a game that asks for 60 the result is 30;
    // without --fps it is 60.
    return options.fps.value_or(
        application.requestedFrameRate().value_or(platform::Application::kDefaultFrameRate));
}

void logPacing(const platform::Window& window, int framesPerSecond) {
    const std::string cap = "frames capped at " + std::to_string(framesPerSecond) + " per second";
    if (!window.vsyncEnabled()) {
        platform::Log::write("play: no vertical sync, " + cap);
        return;
    }
    const int hz = window.refreshRate();
    // A rate of 0 or less means the window could not tell it.
    const std::string rate = hz > 0 ? std::to_string(hz) + " Hz" : "an unknown rate";
    platform::Log::write("play: vertical sync on (display at " + rate + "), " + cap);
}

// Runs the game until the window closes, the game quits or the frame count is reached. The caller
// owns display, so window and renderer outlive the world made here, which holds references to
// both; the bridge is detached on both ways out, before the world goes.
int runWindow(const PlayOptions& options, const platform::FoundClientConfig& clientConfig,
              platform::present::Display& display) {
    platform::Window& window = *display.window;
    platform::gfx::Renderer& renderer = *display.renderer;
    platform::World world;
    auto& bridge = world.system<platform::present::RenderBridge>();
    const platform::PixelSize size = window.drawableSize();
    bridge.attach(renderer, {static_cast<float>(size.width), static_cast<float>(size.height)});
    // The decoder is handed the bridge's frame sink, which is the path of video pictures to the
    // renderer.
    world.system<platform::VideoSystem>().setDecoder(std::make_unique<platform::MediaVideoDecoder>(bridge.frameSink()));
    auto& ui = world.system<platform::UiSystem>();
    auto& application = world.system<platform::Application>();
    // Captures the window by reference, which holds because the world with this callback is
    // destroyed before the window.
    application.setLinkOpener([&window](const std::string& url) { return window.openLink(url); });
    // Applied before loadForRun, so the configuration is in the world by the time the scene loads.
    applyClientConfig(world, clientConfig);
    RunOptions run;
    run.scene = options.scene.empty() ? frontScene() : options.scene;
    const auto issues = loadForRun(world, run);
    if (!issues.empty()) {
        std::fprintf(stderr, "corvalis play: the scene '%s' did not load:\n%s", run.scene.c_str(),
                     platform::describeIssues(issues).c_str());
        bridge.detach();
        return 1;
    }
    // The line keeps time with the music: a stall is caught up on, not cut off.
    platform::RealTimeClock steady(std::numeric_limits<double>::infinity());
    platform::MusicClock clock(steady, world);
    platform::SteadyPacingTimer timer;
    platform::FramePacer pacer(timer, window.vsyncEnabled(), window.refreshRate(),
                               targetFrameRate(options, application));
    logPacing(window, targetFrameRate(options, application));
    bool typing = false;
    // Counts from 1, so --frames 3 runs frames 1, 2 and 3; without the option there is no end by
    // count.
    for (std::uint64_t frame = 1; !options.frames || frame <= *options.frames; ++frame) {
        const platform::WindowInput in = window.pollInput();
        // A quit asked for during a step is noticed here, before another frame is stepped or
        // drawn.
        if (in.closeRequested || application.quitRequested()) {
            break;
        }
        // Read again for each frame because the window can be resized. The UI and the bridge get
        // the same size, so that pointer pixels and drawn pixels agree.
        const platform::PixelSize drawable = window.drawableSize();
        const platform::Vec2 screen{static_cast<float>(drawable.width), static_cast<float>(drawable.height)};
        ui.setScreenSize(screen);
        bridge.setOutputSize(screen);
        // Polling, stepping and drawing follow in this order, so the picture shows the effect of
        // the input just read.
        platform::stepFrame(world, clock.nextFrameDelta(), inputFrom(in, ui));
        renderer.render(bridge.frame());
        // On-screen keyboards open while a text field has the focus.
        if (const bool wantsText = ui.focusedInput() != nullptr; wantsText != typing) {
            // Remembers the last state, so text input is begun or ended on a change of focus and
            // not on every frame.
            typing = wantsText;
            typing ? window.beginTextInput() : window.endTextInput();
        }
        // The step may have changed the game's requested rate; the new one takes effect with this
        // frame's wait.
        pacer.setTargetRate(targetFrameRate(options, application));
        // A minimised window's swaps need not wait, which says nothing about the display.
        pacer.endFrame(drawable.width > 0 && drawable.height > 0 && !window.isMinimized());
        // When the pacer finds that the display does not hold the frames back, vertical sync is
        // given up and the frame cap is left to do the pacing. The first test keeps this from
        // being repeated once it is off.
        if (window.vsyncEnabled() && !pacer.pacedByDisplay()) {
            window.disableVsync();
        }
    }
    // Reached by each way out of the loop, so settings changed during play are written to the
    // store before the program ends.
    platform::Preferences::store().flush();
    bridge.detach();
    return 0;
}

void reportNoDisplay(const std::string& reason) {
    std::fprintf(stderr,
                 "corvalis play: no display found (%s).\n"
                 "Play headless instead: corvalis run Demo --autoplay, or make play, which does that\n"
                 "when there is no display. To draw offscreen anyway, unseen: corvalis play --offscreen\n",
                 reason.c_str());
}

// The song's level in the player's own levels, named after the song's file.
SongLevelRequest songLevelRequest(const std::filesystem::path& song) {
    std::string name;
    // Builds a name that isLevelName accepts: at most 64 bytes, with '_' for each byte that is no
    // letter, digit or '-'. "My Song (1)" becomes "My_Song__1_". The same file name gives the same
    // level name, so playing a song again renews its level.
    for (const unsigned char c : song.stem().string()) {
        if (name.size() < 64) {
            name += std::isalnum(c) || c == '-' ? static_cast<char>(c) : '_';
        }
    }
    SongLevelRequest request;
    request.song = song;
    request.assets = playerLevelsFolder();
    // Relative, so makeSongLevel joins it to the player's levels folder. The fallback name covers
    // a song path without a file name.
    request.scene = "scenes/" + (name.empty() ? std::string("Song") : name) + ".json";
    // The Home and Menu scenes are not generated for the player's folder; the level is still
    // entered in its front description.
    request.writeFrontScenes = false;
    return request;
}

// Exit codes: 2 for bad arguments or no display, 1 when the configuration, the level, the renderer
// or the scene fails. The configuration is looked up first, so a bad one is reported before a song
// is analysed or a window opens.
int play(const std::vector<std::string>& args) {
    PlayOptions options;
    std::string error;
    if (!parsePlayArguments(args, options, error)) {
        std::fprintf(stderr, "corvalis play: %s\nusage: corvalis %s\n", error.c_str(), kUsage);
        return 2;
    }
    const auto clientConfig = platform::findClientConfig(options.clientConfigFile, error);
    if (!clientConfig) {
        std::fprintf(stderr, "corvalis play: %s\n", error.c_str());
        return 1;
    }
    // The level is made before the window opens: the analysis can take a while, its progress goes
    // to the terminal, and a refused song ends the run with no window shown.
    if (!options.song.empty()) {
        setUpAssetRoots();
        const auto level = makeSongLevel(songLevelRequest(options.song));
        if (!level) {
            return 1;
        }
        // Takes precedence over a scene named on the same command line.
        options.scene = *level;
    }
    platform::WindowOptions windowOptions;
    windowOptions.resizable = true;
    windowOptions.vsync = true;
    windowOptions.offscreen = options.offscreen;
    // A missing display makes the open fail and is reported, so that a player is not left with a
    // game running unseen.
    windowOptions.offscreenWhenNoDisplay = false;
    std::unique_ptr<platform::Window> window = platform::Window::open(windowOptions, &error);
    if (!window) {
        reportNoDisplay(error);
        return 2;
    }
    if (window->isOffscreen()) {
        platform::Log::write("play: drawing offscreen (nothing will be seen)");
    }
    // With --from-audio this is the second call, made after the new level's files were written;
    // without it, the first.
    setUpAssetRoots();
    // Takes ownership of the window; window is empty from here on, and runWindow reaches it
    // through display.
    auto display = platform::present::Display::open(std::move(window), error);
    if (!display) {
        std::fprintf(stderr, "corvalis play: no renderer: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path prefsFolder =
        options.prefsDir.empty() ? platform::userDataFolder() : std::filesystem::path(options.prefsDir);
    // The preference store and the sound output are both chosen before runWindow creates the world
    // and loads the scene, so the game does not start on other ones.
    platform::Preferences::install(std::make_unique<platform::PreferenceStore>(prefsFolder));
    platform::AudioSystem::setOutput(platform::AudioEngine::Output::System);
    return runWindow(options, *clientConfig, *display);
}

const CommandRegistration registration{
    "play", std::string(kUsage) + "   play the game (or one scene) in a window with sound", &play};

} // namespace
} // namespace corvalis_app
