// Fuzzes the scene reader and loader: mutants of the committed scenes and templates are
// parsed and loaded into a World, creation calls included. Any crash, sanitizer report or
// input that takes longer than the watchdog allows is a failure.
//
// A deterministic mutation loop, run under the build's sanitizers:
//     corvalis_scene_reader_fuzz [--seconds S] [--runs N] [--seed X]
//     corvalis_scene_reader_fuzz --replay FILE [--template NAME]
// S also comes from FUZZ_SECONDS (as `make fuzz` sets it). The same seed makes the same mutants in the same
// order, so a failure recurs; the failing input is written to scene-fuzz-failure.json in the
// working folder, with the command that runs it alone (--template NAME when it stood in for
// templates/NAME). Not libFuzzer: Debian 12's clang 14 cannot build the engine (it lacks
// std::source_location with GCC 12's library), and GCC's coverage is not libFuzzer's.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "AssetRoots.h"
#include "platform/core/Asset.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Log.h"
#include "platform/core/SceneSetting.h"
#include "platform/core/World.h"
#include "platform/scene/BoundedJsonParser.h"
#include "platform/scene/SceneLoader.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kFailureFile = "scene-fuzz-failure.json";
constexpr unsigned kWatchdogSeconds = 20;

// ---------------------------------------------------------------- the input being run

// Kept where a signal handler may write them out: the input that crashed or hung, and the
// command that runs it again.
std::string currentInput;
std::string currentReplayLine;

void writeOut(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written <= 0) {
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

volatile sig_atomic_t failureWritten = 0;

void writeFailure() {
    if (failureWritten) {
        return;
    }
    failureWritten = 1;
    const int fd = ::open(kFailureFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return;
    }
    writeOut(fd, currentInput);
    ::close(fd);
    writeOut(2, currentReplayLine);
}

void onWatchdog(int) {
    writeOut(2, "scene fuzz: an input ran longer than the watchdog allows (a hang)\n");
    writeFailure();
    ::_exit(3);
}

void onDeath() {
    writeFailure();
}

// An uncaught exception or a failed assertion ends in abort(), which no sanitizer reports.
void onAbort(int signal) {
    writeFailure();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// ---------------------------------------------------------------- one input

// Mutated templates go here, ahead of the shipped assets, so scenes and other templates
// that name them get the mutant.
fs::path overlayFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "corvalis-scene-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(2);
        }
        fs::create_directories(fs::path(pattern) / "templates");
        return fs::path(pattern);
    }();
    return folder;
}

void setUpAssets() {
    corvalis_app::setUpAssetRoots();
    auto roots = platform::AssetPaths::roots();
    roots.insert(roots.begin(), overlayFolder());
    platform::AssetPaths::setRoots(roots);
    platform::Log::setStderrEnabled(false); // loaded scenes log; the fuzzer's own lines matter
}

bool looksLikeTemplate(const Json& value) {
    return value.is_object() && !value.contains("objects") &&
           (value.contains("components") || value.contains("name"));
}

struct Outcome {
    bool parsed = false;
    bool loaded = false;
};

void loadInto(const Json& scene, Outcome& outcome) {
    platform::World world;
    auto result = platform::SceneLoader::loadScene(world, scene, "fuzz.json");
    outcome.loaded = result.ok();
    // Every report is built, as validate would print it.
    volatile std::size_t length = platform::describeIssues(result.issues).size();
    (void)length;
}

// TEMPLATE_NAME: the template file the input stands in for, or empty for a scene.
Outcome runOne(const std::string& input, const std::string& templateName) {
    currentInput = input;
    currentReplayLine = std::string("scene fuzz: the failing input is in ") + kFailureFile +
                        "; run it again with " + "--replay " + kFailureFile +
                        (templateName.empty() ? "" : " --template " + templateName) + "\n";
    Outcome outcome;
    Json value;
    if (platform::BoundedJsonParser::parse(input, value)) {
        return outcome;
    }
    outcome.parsed = true;
    if (templateName.empty() && !looksLikeTemplate(value)) {
        loadInto(value, outcome);
        return outcome;
    }
    // As a template file: named by a scene, so the template's own load and check run.
    const std::string path =
        "templates/" + (templateName.empty() ? std::string("Fuzzed.json") : templateName);
    std::ofstream(overlayFolder() / path, std::ios::binary) << input;
    platform::SceneLoader::clearTemplateCache();
    loadInto(Json{{"objects", Json::array({Json{{"name", "Copy"}, {"template", path}}})}}, outcome);
    fs::remove(overlayFolder() / path);
    platform::SceneLoader::clearTemplateCache();
    return outcome;
}

// ---------------------------------------------------------------- mutations

struct Seed {
    std::string file;
    std::string templateName; // empty for a scene
    std::string text;
    Json value;
};

std::vector<Seed> readSeeds() {
    std::vector<Seed> seeds;
    for (const char* folder : {"scenes", "templates"}) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(fs::path(CORVALIS_ASSET_DIR) / folder)) {
            // build.json lists scenes; it is no scene itself.
            if (entry.path().extension() == ".json" && entry.path().filename() != "build.json") {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end()); // the same order on every machine
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            Seed seed{file.string(), std::string(folder) == "templates" ? file.filename().string() : "",
                      text.str(), Json()};
            if (!platform::BoundedJsonParser::parse(seed.text, seed.value)) {
                seeds.push_back(std::move(seed));
            }
        }
    }
    return seeds;
}

// Words level data is made of, so mutants reach past the first unknown name.
struct Dictionary {
    std::vector<std::string> keys;      // object, component and field keys
    std::vector<std::string> templates; // "templates/NAME.json", every shipped one
    std::vector<Json> values;           // plain values worth trying anywhere
    std::vector<std::string> tokens;    // raw text, for what no parsed value can hold
    // An opening and its closing: repeated, they nest as deep as the text allows.
    std::vector<std::pair<std::string, std::string>> nestings;

    static Dictionary fromRegistry() {
        Dictionary d;
        d.keys = {"id",         "name",     "tag",      "active",    "position", "rotation", "scale",
                  "components", "children", "template", "type",      "enabled",  "fields",   "settings",
                  "objects",    "ref",      "target",   "component", "method",   "argument"};
        d.values = {nullptr,
                    true,
                    false,
                    0,
                    -1,
                    1,
                    2147483647,
                    -2147483648LL,
                    2147483648LL,
                    4294967296LL,
                    18446744073709551615ULL,
                    0.5,
                    -0.0,
                    1e10,
                    1e38,
                    1e39,
                    1e308,
                    -1e308,
                    4.9e-324,
                    "",
                    "x",
                    "#FF00FF",
                    "#GG0000",
                    "/etc/passwd",
                    "../escape.json",
                    "templates/../../x.json",
                    std::string("templates/LineTail.json\0.txt", 28),
                    "music/demo.ogg",
                    Json::array(),
                    Json::object(),
                    Json::array({0, 0, 0}),
                    Json::array({1, 1, 1, 1}),
                    Json{{"ref", 0}},
                    Json{{"ref", "missing"}}};
        for (const auto& type : platform::ComponentRegistry::instance().all()) {
            d.values.emplace_back(type->name);
            for (const auto& field : type->fields) {
                d.keys.push_back(field.name);
            }
            for (const auto& method : type->methods) {
                d.values.emplace_back(method.name);
            }
        }
        for (const auto& setting : platform::SceneSettings::all()) {
            d.keys.push_back(setting.key);
        }
        for (const auto& entry : fs::directory_iterator(fs::path(CORVALIS_ASSET_DIR) / "templates")) {
            d.templates.push_back("templates/" + entry.path().filename().string());
            d.values.emplace_back(d.templates.back());
        }
        std::sort(d.templates.begin(), d.templates.end());
        d.tokens = {"1e999",
                    "-1e400",
                    "1e-400",
                    "99999999999999999999999",
                    "-0",
                    "[",
                    "]",
                    "{",
                    "}",
                    ",",
                    ":",
                    "\"",
                    "\\",
                    "\\u0000",
                    "\\ud800",
                    "\xff",
                    "\xc3",
                    "nan",
                    "Infinity",
                    "null",
                    "\"template\": "};
        d.nestings = {{"[", "]"}, {"{\"a\": ", "}"}, {"{\"name\": \"N\", \"children\": [", "]}"}};
        return d;
    }
};

constexpr const char* kDeepMarker = "@@nested deep@@";

class Mutator {
public:
    Mutator(std::uint64_t seed, const std::vector<Seed>& seeds) : random_(seed), seeds_(seeds) {
        for (const auto& each : seeds_) {
            collect(each.value, pieces_);
        }
    }

    // A mutant of one seed; TEMPLATE_NAME is set when it stands in for a template file.
    std::string next(std::string& templateName) {
        const Seed& seed = seeds_[below(seeds_.size())];
        templateName = seed.templateName;
        ownTemplate_ = templateName.empty() ? "" : "templates/" + templateName;
        std::string text;
        if (chance(4, 5)) {
            Json value = seed.value;
            for (std::size_t i = 0, n = 1 + below(4); i < n; ++i) {
                mutateValue(value);
            }
            text = value.dump(chance(1, 2) ? -1 : 1, ' ', false, Json::error_handler_t::replace);
            nestDeep(text);
        } else {
            text = seed.text;
        }
        if (text.empty() || chance(1, 3)) {
            for (std::size_t i = 0, n = 1 + below(3); i < n; ++i) {
                mutateText(text);
            }
        }
        return text;
    }

private:
    std::size_t below(std::size_t bound) {
        return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }
    bool chance(int in, int of) { return static_cast<int>(below(static_cast<std::size_t>(of))) < in; }

    template <class T> const T& pick(const std::vector<T>& from) { return from[below(from.size())]; }

    template <class J> static void collect(J& value, std::vector<J*>& out) {
        out.push_back(&value);
        if (value.is_structured()) {
            for (auto& child : value) {
                collect(child, out);
            }
        }
    }

    Json anyValue() {
        // A piece of some seed (a component where an object goes, an object in a field...),
        // or a value from the dictionary.
        return chance(1, 3) ? *pick(pieces_) : pick(dictionary_.values);
    }

    void mutateValue(Json& root) {
        std::vector<Json*> nodes;
        collect(root, nodes);
        Json& node = *pick(nodes);
        switch (below(11)) {
        case 0:
            node = anyValue();
            break;
        case 1: // a new member or element
            if (node.is_object()) {
                node[pick(dictionary_.keys)] = anyValue();
            } else if (node.is_array()) {
                node.insert(node.begin() + static_cast<std::ptrdiff_t>(below(node.size() + 1)), anyValue());
            }
            break;
        case 2: // one member or element fewer
            if (node.is_structured() && !node.empty()) {
                node.erase(std::next(node.begin(), static_cast<std::ptrdiff_t>(below(node.size()))));
            }
            break;
        case 3: // a member renamed
            if (node.is_object() && !node.empty()) {
                auto it = std::next(node.begin(), static_cast<std::ptrdiff_t>(below(node.size())));
                Json moved = *it;
                node.erase(it);
                node[pick(dictionary_.keys)] = std::move(moved);
            }
            break;
        case 4:
            node = Json{{"ref", chance(1, 2) ? Json(pick(dictionary_.values)) : Json(below(40))}};
            break;
        case 5: // nested just past the limit, or a little (dump() recurses, so no deeper)
            for (std::size_t depth = 0, n = chance(1, 2) ? 300 : 1 + below(8); depth < n; ++depth) {
                node = Json::array({std::move(node)});
            }
            break;
        case 6:
            node = std::string(chance(1, 8) ? 1'000'000 : 1 + below(300), static_cast<char>('a' + below(26)));
            break;
        case 7: // a number nudged
            if (node.is_number()) {
                node = node.get<double>() * (chance(1, 2) ? -1.0 : 1e30);
            } else {
                node = static_cast<double>(below(1000)) - 500.0;
            }
            break;
        case 8: // a value nested far past the limit, as a file can be but no value built here may
            if (chance(1, 4)) {
                node = kDeepMarker;
            }
            break;
        case 9: // an object made a copy of a template: of its own file, often
            if (node.is_object()) {
                node["template"] =
                    !ownTemplate_.empty() && chance(1, 2) ? ownTemplate_ : pick(dictionary_.templates);
            }
            break;
        default: // the same thing many times over
            if (node.is_array() && !node.empty()) {
                const Json element = node[below(node.size())];
                for (std::size_t i = 0, n = below(64); i < n; ++i) {
                    node.push_back(element);
                }
            }
            break;
        }
    }

    void mutateText(std::string& text) {
        const std::size_t at = below(text.size() + 1);
        switch (below(6)) {
        case 0:
            text.insert(at, pick(dictionary_.tokens));
            break;
        case 1:
            if (at < text.size()) {
                text[at] = static_cast<char>(below(256));
            }
            break;
        case 2:
            text.erase(at, below(16));
            break;
        case 3: // a stretch repeated
            if (at < text.size()) {
                const std::string piece = text.substr(at, 1 + below(32));
                for (std::size_t i = 0, n = 1 + below(8); i < n; ++i) {
                    text.insert(at, piece);
                }
            }
            break;
        case 4: // openings past the limit, never closed
            text.insert(at, repeated(pick(dictionary_.nestings).first, chance(1, 2) ? 257 : 100'000));
            break;
        default:
            text.resize(at);
            break;
        }
    }

    // Where the value mutations left the marker, well-formed nesting 257 or 100,000 deep.
    void nestDeep(std::string& text) {
        const std::string marker = Json(kDeepMarker).dump();
        if (const auto at = text.find(marker); at != std::string::npos) {
            const auto& [open, close] = pick(dictionary_.nestings);
            const std::size_t depth = chance(1, 2) ? 257 : 100'000;
            text.replace(at, marker.size(), repeated(open, depth) + repeated(close, depth));
        }
    }

    static std::string repeated(const std::string& piece, std::size_t times) {
        std::string text;
        text.reserve(piece.size() * times);
        for (std::size_t i = 0; i < times; ++i) {
            text += piece;
        }
        return text;
    }

    std::mt19937_64 random_;
    const std::vector<Seed>& seeds_;
    std::vector<const Json*> pieces_;
    std::string ownTemplate_; // the path of the template being mutated, if it is one
    Dictionary dictionary_ = Dictionary::fromRegistry();
};

struct Options {
    double seconds = 30;
    std::uint64_t runs = 0; // 0: until the time is up
    std::uint64_t seed = 13;
    std::string replay;
    std::string replayTemplate; // the template file the replayed input stands in for
};

Options parseOptions(int argc, char** argv) {
    Options options;
    if (const char* seconds = std::getenv("FUZZ_SECONDS"); seconds && *seconds) {
        options.seconds = std::strtod(seconds, nullptr);
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--seconds") {
            options.seconds = std::strtod(value, nullptr);
        } else if (flag == "--runs") {
            options.runs = std::strtoull(value, nullptr, 10);
        } else if (flag == "--seed") {
            options.seed = std::strtoull(value, nullptr, 10);
        } else if (flag == "--replay") {
            options.replay = value;
        } else if (flag == "--template") {
            options.replayTemplate = value;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seconds S] [--runs N] [--seed X] [--replay FILE [--template NAME]]\n",
                         argv[0]);
            std::exit(2);
        }
    }
    if (argc % 2 == 0 || !(options.seconds > 0 && options.seconds <= 1e6)) {
        std::fprintf(stderr,
                     "usage: %s [--seconds S (0 < S <= 1e6)] [--runs N] [--seed X] [--replay FILE "
                     "[--template NAME]]\n",
                     argv[0]);
        std::exit(2);
    }
    return options;
}

void installGuards() {
    ::signal(SIGALRM, onWatchdog);
    ::signal(SIGABRT, onAbort);
#ifdef __SANITIZE_ADDRESS__
    __sanitizer_set_death_callback(onDeath);
#endif
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    setUpAssets();
    installGuards();
    if (!options.replay.empty()) {
        std::ifstream in(options.replay, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const Outcome outcome = runOne(text.str(), options.replayTemplate);
        std::printf("scene fuzz: replayed %s: %s\n", options.replay.c_str(),
                    outcome.loaded   ? "loaded"
                    : outcome.parsed ? "refused by the loader"
                                     : "refused by the reader");
        fs::remove_all(overlayFolder());
        return 0;
    }
    const std::vector<Seed> seeds = readSeeds();
    if (seeds.empty()) {
        std::fprintf(stderr, "scene fuzz: no seeds under %s\n", CORVALIS_ASSET_DIR);
        return 2;
    }
    Mutator mutator(options.seed, seeds);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::uint64_t runs = 0, parsed = 0, loaded = 0;
    // The seeds as shipped first; one that does not load leaves its mutants little to reach.
    for (const auto& seed : seeds) {
        if (!runOne(seed.text, seed.templateName).loaded) {
            std::fprintf(stderr, "scene fuzz: note: %s does not load as shipped\n", seed.file.c_str());
        }
    }
    while ((options.runs == 0 || runs < options.runs) && elapsed() < options.seconds) {
        std::string templateName;
        const std::string input = mutator.next(templateName);
        ::alarm(kWatchdogSeconds);
        const Outcome outcome = runOne(input, templateName);
        ::alarm(0);
        ++runs;
        parsed += outcome.parsed;
        loaded += outcome.loaded;
    }
    std::printf(
        "scene fuzz: seed %llu, %llu runs in %.1f s: %llu parsed, %llu loaded, none crashed or hung\n",
        static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(runs), elapsed(),
        static_cast<unsigned long long>(parsed), static_cast<unsigned long long>(loaded));
    fs::remove_all(overlayFolder());
    return 0;
}
