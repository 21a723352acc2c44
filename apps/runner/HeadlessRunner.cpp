/*
 * Plays one scene for a bounded number of frames and reports the end state as JSON.
 * parseRunArguments turns the arguments into the RunOptions that runHeadless takes; runHeadless
 * sets up the log, configuration, asset folders and preferences, then creates the world.
 * loadForRun loads the scene into it, playFrames steps it with input from the script and from
 * autoplay, and a summary is built from what is left. The set-up comes before the world because
 * loading a scene already depends on it.
 */
#include "HeadlessRunner.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "AssetRoots.h"
#include "ClientConfigSetup.h"
#include "InputScript.h"
#include "RunEnding.h"
#include "RunLimits.h"
#include "SceneCatalog.h"
#include "main/GuideTap.h"
#include "main/MainLine.h"
#include "platform/core/Application.h"
#include "platform/core/Asset.h"
#include "platform/core/ComponentType.h"
#include "platform/core/FieldContext.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/prefs/UserDataFolder.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiSystem.h"

namespace corvalis_app {
namespace {

using Json = nlohmann::json;

// Walks from the object up to its root and puts each parent's name in front: "Label",
// "Panel/Label", "Canvas/Panel/Label". Null gives an empty path, and siblings of the same name
// share one path.
std::string objectPath(const platform::GameObject* object) {
    std::string path;
    for (; object; object = object->transform().parent()) {
        path = path.empty() ? object->name() : object->name() + "/" + path;
    }
    return path;
}

// Names objects by their path in the scene: stable from run to run.
class SummaryWriter final : public platform::FieldWriteContext {
public:
    Json objectReference(const platform::GameObject* object) const override {
        return object ? Json(objectPath(object)) : Json(nullptr);
    }
    Json componentReference(const platform::Component* component) const override {
        if (!component) {
            return nullptr;
        }
        return Json{{"object", objectPath(&component->gameObject())}, {"component", component->componentType().name}};
    }
};

Json preferencesJson() {
    Json prefs = Json::object();
    for (const auto& entry : platform::Preferences::store().entries()) {
        Json value;
        // The visit stores whichever alternative the entry holds, so numbers stay JSON numbers and
        // strings stay strings.
        std::visit([&](const auto& v) { value = v; }, entry.value);
        prefs[entry.key] = Json{{"type", std::string(platform::typeName(entry.type()))}, {"value", value}};
    }
    return prefs;
}

// Tells a file from a scene name: "levels/Demo" and "Demo.json" count as files, "Demo" as a name
// to look up in the asset folders. The file need not exist for this.
bool looksLikeFile(const std::string& scene) {
    return scene.find('/') != std::string::npos || std::filesystem::path(scene).extension() == ".json";
}

std::string formatNumber(double value) {
    std::ostringstream text;
    // The default six digits would print 5184000 as 5.184e+06. Fifteen keep such limits readable
    // and still show 0.1 as 0.1, which seventeen would not.
    text << std::setprecision(15) << value;
    return text.str();
}

// The frames of `--frames TEXT` at FPS frames a second: a whole number within a day of play.
bool parseFrames(const std::string& text, double fps, std::uint64_t& frames, std::string& error) {
    // The limit depends on the rate and is rounded down, so the largest count accepted never plays
    // longer than kMaxRunSeconds.
    const double most = std::floor(kMaxRunSeconds * fps);
    double value = 0;
    // Comparing with floor rejects fractions such as 10.5. Together with the range check it makes
    // the cast below exact.
    if (!readFiniteNumber(text, value) || value < 0 || value > most || value != std::floor(value)) {
        error = "--frames needs a whole number from 0 to " + formatNumber(most) + " (" + formatNumber(kMaxRunHours) +
                " hours at " + formatNumber(fps) + " fps), got '" + text + "'";
        return false;
    }
    frames = static_cast<std::uint64_t>(value);
    return true;
}

// Autoplay taps whenever the line takes a start tap: at the start, and again after a revival.
// It taps mid-screen, as a player taps the start page: a level whose start base holds the
// line launches it from the page's button, and the line takes the taps once released.
void giveStartTap(const platform::World& world, platform::InputFrame& input) {
    const auto* line = world.findComponent<Tessaro::main::MainLine>();
    // Holds on every frame until the line has started, so the tap is repeated if one frame's tap
    // did not start it.
    if (line && line->EnabledStart && !line->start) {
        // Pressed and released in the same frame make a complete tap, with no state to carry into
        // the next frame.
        input.pointerPressed = true;
        input.pointerReleased = true;
        // A position already set, for instance by the input script, is kept; the tap then lands
        // there and not mid-screen.
        if (!input.pointerHasPosition) {
            const auto* ui = world.findSystem<platform::UiSystem>();
            const platform::Vec2 screen =
                ui ? ui->screenSize()
                   : platform::Vec2{platform::UiSystem::kHeadlessScreenWidth, platform::UiSystem::kHeadlessScreenHeight};
            input.pointerHasPosition = true;
            input.pointerX = screen.x / 2;
            input.pointerY = screen.y / 2;
        }
    }
}

// The registered component types, sorted, for the message about an unknown one.
std::vector<std::string> componentTypeNames() {
    std::vector<std::string> names;
    for (const auto& type : platform::ComponentRegistry::instance().all()) {
        names.push_back(type->name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    // The lengths are compared first because std::equal reads as many characters of B as A has.
    // The characters are taken as unsigned because tolower is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Looks the type up in the registry, so the component types must be registered before the
// arguments are parsed. On failure the error lists all types and points out one that differs only
// in case, as "mainline" does from "MainLine".
bool checkSummaryType(const std::string& type, std::string& error) {
    if (platform::ComponentRegistry::instance().find(type)) {
        return true;
    }
    error = "--summary-of: no component type '" + type + "'";
    std::string list;
    for (const auto& name : componentTypeNames()) {
        if (sameIgnoringCase(name, type)) {
            error += " (did you mean '" + name + "'?)";
        }
        list += (list.empty() ? "" : ", ") + name;
    }
    error += "; the types: " + list;
    return false;
}

// Escape restarts a level by its build index and retry by its scene name: a level missing
// from the list, or run from a file outside the asset folders, cannot be restarted so.
void warnWhenNotRestartable(const platform::World& world, const std::string& name) {
    // Only a scene with a MainLine counts as a level here, so a menu passes without a warning. A
    // negative build index means that the name is not in the list.
    if (!world.findComponent<Tessaro::main::MainLine>() || platform::SceneManager::buildIndexOf(name) >= 0) {
        return;
    }
    const auto list = platform::AssetPaths::resolve("scenes/build.json");
    const std::string listName = list ? list->string() : "scenes/build.json in an asset folder";
    if (platform::AssetPaths::resolve("scenes/" + name + ".json")) {
        platform::Log::write("warning: the level '" + name + "' is not in the build list, so Escape will not restart "
                             "it: add \"" + name + "\" to " + listName);
    } else {
        platform::Log::write("warning: the level '" + name + "' is neither in the build list nor in an asset folder, "
                             "so Escape and retry will not restart it: put it in scenes/ of an asset folder and add "
                             "\"" + name + "\" to " + listName);
    }
}

} // namespace

// Lists, for each type name, all components of that type with their object's path, position and
// fields. A name that is not registered gets an empty list, so every requested key is present in
// the result.
Json buildSummary(platform::World& world, const std::vector<std::string>& types, std::uint64_t framesRun) {
    SummaryWriter writer;
    Json components = Json::object();
    for (const auto& typeName : types) {
        const platform::ComponentType* type = platform::ComponentRegistry::instance().find(typeName);
        Json list = Json::array();
        if (type) {
            for (platform::GameObject* root : world.rootObjects()) {
                // An explicit stack walks the tree depth first, so a deep hierarchy cannot exhaust
                // the call stack.
                std::vector<platform::GameObject*> stack{root};
                while (!stack.empty()) {
                    platform::GameObject* object = stack.back();
                    stack.pop_back();
                    for (const auto& component : object->components()) {
                        // Compares the identity of the type, so a component of a derived type is
                        // not listed under its base.
                        if (&component->componentType() != type) {
                            continue;
                        }
                        Json fields = Json::object();
                        // The field writers take an untyped pointer, so it has to be the one
                        // toObject gives for this type; the address of the Component base may
                        // differ from it.
                        void* described = type->toObject(component.get());
                        for (const auto& field : type->fields) {
                            fields[field.name] = field.write(described, writer);
                        }
                        list.push_back(Json{{"object", objectPath(object)},
                                            {"position", {object->transform().position().x,
                                                          object->transform().position().y,
                                                          object->transform().position().z}},
                                            {"fields", fields}});
                    }
                    const auto& children = object->transform().children();
                    // Children are pushed in reverse because the stack hands out the last one
                    // first: for A and B it pushes B, then A, and visits A before B. That keeps
                    // the summary in scene order.
                    stack.insert(stack.end(), children.rbegin(), children.rend());
                }
            }
        }
        components[typeName] = list;
    }
    return Json{{"frames", framesRun},
                {"time", world.time().time},
                {"scene", world.system<platform::SceneManager>().activeSceneName()},
                {"line", lineRunState(world)},
                {"components", components},
                {"preferences", preferencesJson()}};
}

// The short form of the summary: it leaves out the components and the preferences and only reads
// the world. Without a SceneManager the scene name is empty.
Json buildLineSummary(const platform::World& world, std::uint64_t framesRun) {
    return Json{{"frames", framesRun},
                {"time", world.time().time},
                {"scene", world.findSystem<platform::SceneManager>() ? world.findSystem<platform::SceneManager>()->activeSceneName()
                                                                     : std::string()},
                {"line", lineRunState(world)}};
}

// Stops at the first problem and returns false with ERROR set; OPTIONS may be partly filled by
// then. A repeated option overwrites its earlier value, except --summary-of, which collects its
// types. The checks that need several options together wait until the loop is over.
bool parseRunArguments(const std::vector<std::string>& args, RunOptions& options, std::string& error) {
    std::optional<std::string> framesText; // read once the rate is known, wherever --fps stands
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the option's value, even one that starts with a dash, and
        // moves the index on so that the loop does not read it again as an option or a scene.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--frames") {
            if (!value(text)) {
                return false;
            }
            framesText = text;
        } else if (arg == "--seconds") {
            double seconds = 0;
            if (!value(text)) {
                return false;
            }
            if (!readFiniteNumber(text, seconds) || seconds < 0 || seconds > kMaxRunSeconds) {
                error = "--seconds needs a number of seconds from 0 to " + formatNumber(kMaxRunSeconds) + " (" +
                        formatNumber(kMaxRunHours) + " hours), got '" + text + "'";
                return false;
            }
            options.seconds = seconds;
        } else if (arg == "--fps") {
            if (!value(text)) {
                return false;
            }
            if (!readFiniteNumber(text, options.fps) || options.fps <= 0 || options.fps > kMaxFps) {
                error = "--fps needs a positive number up to " + formatNumber(kMaxFps) + ", got '" + text + "'";
                return false;
            }
        } else if (arg == "--input") {
            if (!value(options.inputFile)) {
                return false;
            }
        } else if (arg == "--prefs") {
            if (!value(options.prefsDir)) {
                return false;
            }
        } else if (arg == "--client-config") {
            if (!value(options.clientConfigFile)) {
                return false;
            }
        } else if (arg == "--log") {
            if (!value(options.logFile)) {
                return false;
            }
        } else if (arg == "--summary") {
            if (!value(options.summaryFile)) {
                return false;
            }
        } else if (arg == "--summary-of") {
            if (!value(text) || !checkSummaryType(text, error)) {
                return false;
            }
            options.summaryOf.push_back(text);
        } else if (arg == "--summary-line") {
            options.summaryLine = true;
        } else if (arg == "--assets") {
            if (!value(options.assetsDir) || !checkAssetsOption(options.assetsDir, error)) {
                return false;
            }
        } else if (arg == "--autoplay") {
            options.autoplay = true;
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (options.scene.empty()) {
            options.scene = arg;
        } else {
            error = "more than one scene given";
            return false;
        }
    }
    // With "--frames 600 --fps 30" the limit has to be worked out from 30 and not from the default
    // rate, although --fps comes second.
    if (framesText) {
        std::uint64_t frames = 0;
        if (!parseFrames(*framesText, options.fps, frames, error)) {
            return false;
        }
        options.frames = frames;
    }
    if (options.scene.empty()) {
        error = "no scene given";
        return false;
    }
    if (options.summaryLine && !options.summaryOf.empty()) {
        error = "--summary-line and --summary-of exclude each other";
        return false;
    }
    return true;
}

// Loads the scene and returns its issues; an empty list means that it can be played. With autoplay
// it leaves a hook in the SceneManager that refers to WORLD, and the hook stays set for scenes
// loaded later in the run.
std::vector<platform::LoadIssue> loadForRun(platform::World& world, const RunOptions& options) {
    // The fixed step does not follow --fps: a frame at 60 fps spans two fixed steps, one at 30 fps
    // four.
    world.setFixedStep(1.0 / 120.0);
    auto& scenes = world.system<platform::SceneManager>();
    if (options.autoplay) {
        // The guides' set-up reads the switch, so it is thrown before any creation call.
        scenes.beforeCreation = [&world](const std::vector<platform::GameObject*>&) {
            Tessaro::main::GuideTap::MakeAllAutomatic(world);
        };
    }
    std::vector<platform::LoadIssue> issues;
    if (looksLikeFile(options.scene)) {
        // A scene loaded from a file takes the file's name without its extension, so
        // "levels/Demo.json" runs as "Demo".
        issues = scenes.loadSceneFileNow(options.scene, std::filesystem::path(options.scene).stem().string());
    } else {
        std::string note, error;
        const auto name = findScene(options.scene, note, error);
        if (!name) {
            platform::Log::write(error);
            // The failed lookup is returned as an issue, so the caller treats an unknown name like
            // a scene that failed to load.
            return {platform::LoadIssue{"scenes/" + options.scene + ".json", "", "", "", error}};
        }
        if (!note.empty()) {
            platform::Log::write(note);
        }
        issues = scenes.loadSceneNow(*name);
    }
    if (issues.empty()) {
        warnWhenNotRestartable(world, scenes.activeSceneName());
    }
    return issues;
}

// Gives the input script a way to turn a UI path into a screen point. The lookup runs at each
// call, so it sees the layout of that moment; a missing element or one without a centre gives
// nothing. The function holds WORLD by reference and must not outlive it.
ElementLocator elementLocator(platform::World& world) {
    return [&world](const std::string& path) -> std::optional<ScreenPoint> {
        const auto& ui = world.system<platform::UiSystem>();
        const platform::GameObject* element = ui.findByPath(path);
        const auto centre = element ? ui.screenCentreOf(*element) : std::nullopt;
        if (!centre) {
            return std::nullopt;
        }
        return ScreenPoint{centre->x, centre->y};
    };
}

// Typing into a field: focused, filled, left, so its listeners run as for a player's typing.
TextTyper textTyper(platform::World& world) {
    // The result is false, with nothing changed, when the path leads to no object or to one
    // without an InputField.
    return [&world](const std::string& path, const std::string& text) {
        auto& ui = world.system<platform::UiSystem>();
        platform::GameObject* element = ui.findByPath(path);
        auto* field = element ? element->getComponent<platform::InputField>() : nullptr;
        if (!field) {
            return false;
        }
        ui.focus(field);
        field->setText(text);
        ui.focus(nullptr);
        return true;
    };
}

// Steps the world frame by frame and returns the number of frames actually run, which is lower
// than asked for when the game quits. Zero frames are allowed: the world is then never stepped and
// the summary shows the scene as loaded.
std::uint64_t playFrames(platform::World& world, const RunOptions& options, InputScript& script) {
    const double step = 1.0 / options.fps;
    // A frame count wins over a duration, and without either the run lasts 10 seconds. The product
    // is rounded to the nearest frame: 2.5 seconds at 60 fps make 150 frames, 0.01 seconds at 30
    // fps make none.
    const std::uint64_t frames =
        options.frames ? *options.frames
                       : static_cast<std::uint64_t>(std::llround(options.seconds.value_or(10.0) * options.fps));
    for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        // Frames count from 1, and the time passed is that of the frame's end: frame 30 at 60 fps
        // is at 0.5 seconds. Multiplying, rather than adding up steps, keeps rounding errors from
        // growing over a long run.
        platform::InputFrame input =
            script.frameInput(frame, static_cast<double>(frame) * step, step, elementLocator(world), textTyper(world));
        // Comes after the script's input, so autoplay adds its tap to what the script gave for
        // this frame.
        if (options.autoplay) {
            giveStartTap(world, input);
        }
        // A copy, since the step below may change the active scene and the two names are compared
        // afterwards.
        const std::string before = world.system<platform::SceneManager>().activeSceneName();
        world.step(step, input);
        if (const std::string& now = world.system<platform::SceneManager>().activeSceneName(); now != before) {
            platform::Log::write("run: scene '" + now + "' from frame " + std::to_string(frame));
        }
        if (world.system<platform::Application>().quitRequested()) {
            platform::Log::write("run: the game quit at frame " + std::to_string(frame));
            // The frame in which the game quit has been stepped in full, so it is included in the
            // count.
            return frame;
        }
    }
    return frames;
}

// Returns 0 when the scene was played and the preferences and summary could be written, else 1.
// How the line's run ended does not affect the code; that is told in the log and the summary.
int runHeadless(const RunOptions& options) {
    InputScript script;
    std::string error;
    // The script is parsed before anything is opened or installed, so a mistake in it ends the run
    // with nothing to undo. Its error goes to stderr because the log file is not open yet.
    if (!options.inputFile.empty() && !script.parseFile(options.inputFile, error)) {
        std::fprintf(stderr, "corvalis run: %s\n", error.c_str());
        return 1;
    }
    if (!options.logFile.empty() && !platform::Log::openFile(options.logFile)) {
        std::fprintf(stderr, "corvalis run: cannot write the log file '%s'\n", options.logFile.c_str());
        return 1;
    }
    const auto clientConfig = platform::findClientConfig(options.clientConfigFile, error);
    if (!clientConfig) {
        platform::Log::write("corvalis run: " + error);
        // From here on the log may be open, so an early return has to close it.
        platform::Log::closeFile();
        return 1;
    }
    setUpAssetRoots(options.assetsDir);
    std::filesystem::path prefsFolder =
        options.prefsDir.empty() ? platform::userDataFolder() : std::filesystem::path(options.prefsDir);
    // The store is installed before the world exists, so code that runs while the scene loads
    // already finds it.
    platform::Preferences::install(std::make_unique<platform::PreferenceStore>(prefsFolder));

    int exitCode = 0;
    {
        // The inner block ends the world's life before the log is closed, so whatever its
        // destruction logs still reaches the file.
        platform::World world;
        applyClientConfig(world, *clientConfig);
        // Any load issue ends the run here: no frame is played and no summary is written.
        if (!loadForRun(world, options).empty()) {
            exitCode = 1;
        } else {
            const std::uint64_t frames = playFrames(world, options, script);
            platform::Log::write(describeRunEnding(world));
            platform::PreferenceStore& prefs = platform::Preferences::store();
            // Flushed before the summary is built, so that a failure to save can be recorded in
            // the summary itself.
            const bool prefsSaved = prefs.flush();
            std::vector<std::string> types = options.summaryOf;
            // Without --summary-of the summary covers MainLine, provided that type is registered;
            // otherwise its component list is empty.
            if (types.empty() && platform::ComponentRegistry::instance().find("MainLine")) {
                types.push_back("MainLine");
            }
            Json summary =
                options.summaryLine ? buildLineSummary(world, frames) : buildSummary(world, types, frames);
            // A record that never reached the disk is a failed run, whatever the line did.
            if (!prefsSaved) {
                summary["preferencesNotSaved"] = prefs.lastSaveError();
                std::fprintf(stderr, "corvalis run: the records could not be saved: %s\n",
                             prefs.lastSaveError().c_str());
                exitCode = 1;
            }
            if (!options.summaryFile.empty()) {
                std::ofstream out(options.summaryFile);
                out << summary.dump(2) << "\n";
                // Checked after the write, which also catches a file that could not be opened, as
                // the stream is then already in a failed state.
                if (!out) {
                    std::fprintf(stderr, "corvalis run: cannot write the summary '%s'\n", options.summaryFile.c_str());
                    exitCode = 1;
                }
            } else {
                std::printf("%s\n", summary.dump(2).c_str());
            }
        }
    }
    platform::Log::closeFile();
    return exitCode;
}

} // namespace corvalis_app
