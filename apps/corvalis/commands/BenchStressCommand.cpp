#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

#include "AssetRoots.h"
#include "Command.h"
#include "Collections/Diamond.h"
#include "LevelScene.h"
#include "SceneJson.h"
#include "Track.h"
#include "TrackLayout.h"
#include "TrackPath.h"
#include "inGame/MovePosition.h"
#include "inGame/UpRoad.h"
#include "main/GuideTap.h"
#include "main/MainLine.h"
#include "platform/core/World.h"
#include "platform/scene/SceneLoader.h"

namespace corvalis_app {
namespace {

constexpr const char* kUsage =
    "usage: corvalis bench stress --segments S [--frames F] [--fps 120] [--up-roads N]\n";
// Frames played when --frames is not given: the whole track, but no more than the 83 seconds
// (166 runs) of the peer workload we compare against.
constexpr double kDefaultMaxFrames = 9960;

struct StressOptions {
    int segments = 0;
    std::uint64_t frames = 0; // 0: the default
    double fps = 120;
    int upRoads = 0; // per run
};

bool parseWhole(const std::string& text, double low, double high, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && out >= low && out <= high;
    } catch (...) {
        return false;
    }
}

bool parseOptions(const std::vector<std::string>& args, StressOptions& options) {
    if (args.empty() || args[0] != "stress") {
        return false;
    }
    for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
        double value = 0;
        const std::string& flag = args[i];
        if (flag == "--segments" && parseWhole(args[i + 1], 1, 1e6, value) && value == std::floor(value)) {
            options.segments = static_cast<int>(value);
        } else if (flag == "--frames" && parseWhole(args[i + 1], 1, 1e8, value) && value == std::floor(value)) {
            options.frames = static_cast<std::uint64_t>(value);
        } else if (flag == "--fps" && parseWhole(args[i + 1], 1, 10000, value)) {
            options.fps = value;
        } else if (flag == "--up-roads" && parseWhole(args[i + 1], 0, 100, value) && value == std::floor(value)) {
            options.upRoads = static_cast<int>(value);
        } else {
            return false;
        }
    }
    return args.size() % 2 == 1 && options.segments > 0;
}

// S legs of half a second each at speed factor 3 (7.5 units), turning on every beat at 120
// beats per minute between +x and +z; an automatic guide at each corner and ten decoration
// boxes with colliders beside each leg.
levelgen::Track stressTrack(int segments) {
    levelgen::Track track;
    track.name = "Stress";
    track.recordKey = "Stress";
    track.displayNames = {"Stress", "Stress", "Stress", "Stress", "Stress"};
    track.speed = 3;
    track.bpm = 120;
    for (int beat = 1; beat < segments; ++beat) {
        track.turns.push_back(beat);
    }
    track.endBeat = segments;
    track.guides = levelgen::GuideKind::Automatic;
    levelgen::DecorationRule decorations;
    decorations.perSegment = 10;
    decorations.minOffset = 3;
    decorations.maxOffset = 8;
    decorations.maxSize = 1.5f;
    track.decorations = decorations;
    return track;
}

// The point ALONG units into run SEGMENT: one run is one leg of the path (a search along the
// path from its start for each point would make the set-up quadratic in S).
levelgen::Point pointOnRun(const levelgen::TrackPath& path, int segment, double along) {
    const levelgen::Leg& leg = path.legs()[static_cast<std::size_t>(segment)];
    return leg.start + leg.direction * along;
}

// Two diamonds on each run, a third and two thirds along it, at the line's centre height: the
// line passes through both. Top-level objects without a renderer: nothing is drawn here.
void addDiamonds(nlohmann::json& level, const levelgen::Track& track, int segments) {
    namespace scene = levelgen::scene;
    constexpr double kDiamondRadius = 0.5;
    const levelgen::TrackPath path(track, levelgen::roadEndBeat(track));
    const double run = track.distanceAt(1);
    nlohmann::json& objects = level["objects"];
    for (int segment = 0; segment < segments; ++segment) {
        for (const double third : {1.0 / 3.0, 2.0 / 3.0}) {
            nlohmann::json gem = scene::object("Diamond");
            gem["position"] = scene::vec(pointOnRun(path, segment, third * run));
            gem["components"] = {scene::component("SphereCollider", {{"isTrigger", true}, {"radius", kDiamondRadius}}),
                                 scene::component("Diamond")};
            objects.push_back(std::move(gem));
        }
    }
}

// One timed-sequence mover per run, as the peer workload has: a trigger volume across the
// path halfway along the run (the line passes through it) that raises one of the decoration
// boxes beside that run 2 units over half a second, in-out-sine.
void addMovers(nlohmann::json& level, const levelgen::Track& track, int segments) {
    namespace scene = levelgen::scene;
    constexpr double kRise = 2;
    constexpr double kRiseSeconds = 0.5;
    constexpr int kInOutSine = 4;
    nlohmann::json& objects = level["objects"];
    std::vector<std::size_t> decorations;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].value("template", "") == levelgen::templates::Decoration) {
            decorations.push_back(i);
        }
    }
    if (decorations.empty()) {
        return;
    }
    const levelgen::TrackPath path(track, levelgen::roadEndBeat(track));
    const double run = track.distanceAt(1);
    for (int segment = 0; segment < segments; ++segment) {
        // The layout places each run's boxes after the last run's: this one stands by run SEGMENT.
        nlohmann::json& box = objects[decorations[decorations.size() * segment / segments]];
        const std::string id = "moved" + std::to_string(segment);
        box["id"] = id;
        const nlohmann::json& at = box["position"];
        const levelgen::Point raised{at[0].get<double>(), at[1].get<double>() + kRise, at[2].get<double>()};

        nlohmann::json trigger = scene::object("MoverTrigger");
        trigger["position"] = scene::vec(pointOnRun(path, segment, 0.5 * run));
        trigger["rotation"] = scene::vec(path.legs()[segment].heading);
        nlohmann::json step{{"Pos", scene::vec(raised)}, {"PosTime", kRiseSeconds}, {"WaitTime", 0}};
        trigger["components"] = {
            scene::component("BoxCollider", {{"isTrigger", true}, {"size", scene::vec(levelgen::Point{1.5, 2, 0.5})}}),
            scene::component("MovePosition", {{"AnimationObject", scene::refTo(id)},
                                              {"Position", nlohmann::json::array({step})},
                                              {"SetEase", kInOutSine}})};
        objects.push_back(std::move(trigger));
    }
}

// PER_RUN rising pieces beside each run, each waiting for the line with its distance test
// every frame until it rises: what a level full of UpRoads costs while the line is elsewhere.
void addUpRoads(nlohmann::json& level, const levelgen::Track& track, int segments, int perRun) {
    namespace scene = levelgen::scene;
    constexpr double kBeside = 3;
    const levelgen::TrackPath path(track, levelgen::roadEndBeat(track));
    const double run = track.distanceAt(1);
    nlohmann::json& objects = level["objects"];
    for (int segment = 0; segment < segments; ++segment) {
        for (int i = 0; i < perRun; ++i) {
            const levelgen::Leg& leg = path.legs()[segment];
            const levelgen::Point across{leg.direction.z, 0, -leg.direction.x};
            nlohmann::json piece = scene::object("RisingPiece");
            piece["position"] = scene::vec(pointOnRun(path, segment, (i + 0.5) / perRun * run) + across * kBeside);
            piece["components"] = {scene::component("UpRoad", {{"oldVersion", true}, {"diffdis", 4}})};
            objects.push_back(std::move(piece));
        }
    }
}

double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The value below which FRACTION of the sorted SAMPLES lie (nearest rank).
double percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0;
    }
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

int benchStress(const std::vector<std::string>& args) {
    StressOptions options;
    if (!parseOptions(args, options)) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    setUpAssetRoots();
    const levelgen::Track track = stressTrack(options.segments);

    platform::World world;
    world.setFixedStep(1.0 / 120.0);
    const auto setUpStart = std::chrono::steady_clock::now();
    double generateSeconds = 0;
    const platform::LoadResult loaded = [&] {
        nlohmann::json scene = levelgen::makeTrackScene(track);
        addDiamonds(scene, track, options.segments);
        addMovers(scene, track, options.segments);
        addUpRoads(scene, track, options.segments, options.upRoads);
        generateSeconds = secondsSince(setUpStart);
        return platform::SceneLoader::loadScene(world, scene, "stress");
    }();
    const double setUpSeconds = secondsSince(setUpStart);
    if (!loaded.ok()) {
        std::fprintf(stderr, "corvalis bench stress: the generated level did not load:\n%s",
                     platform::describeIssues(loaded.issues).c_str());
        return 1;
    }
    auto* line = world.findComponent<Tessaro::main::MainLine>();
    if (!line) {
        std::fprintf(stderr, "corvalis bench stress: the generated level has no line\n");
        return 1;
    }
    const std::size_t objects = world.objectCount();
    const std::size_t diamonds = world.findComponents<Tessaro::Collections::Diamond>().size();
    // The line caps its count at the level's maximum, which the track scene leaves at 0.
    line->gUIObjects.LevelInformation.MaxDiamondCount = static_cast<int>(diamonds);

    const double step = 1.0 / options.fps;
    const double trackFrames = std::ceil(track.secondsAt(options.segments) * options.fps);
    const std::uint64_t frames =
        options.frames ? options.frames : static_cast<std::uint64_t>(std::min(trackFrames, kDefaultMaxFrames));
    std::vector<double> frameTimes;
    frameTimes.reserve(frames);
    for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        platform::InputFrame input;
        input.pointerPressed = frame == 1; // the start tap
        input.pointerReleased = frame == 1;
        const double before = cpuMilliseconds();
        world.step(step, input);
        frameTimes.push_back(cpuMilliseconds() - before);
    }
    std::sort(frameTimes.begin(), frameTimes.end());

    const auto movers = world.findComponents<Tessaro::inGame::MovePosition>();
    int fired = 0;
    for (const auto* mover : movers) {
        fired += mover->Entered ? 1 : 0;
    }
    const auto upRoads = world.findComponents<Tessaro::inGame::UpRoad>();
    int risen = 0;
    for (const auto* piece : upRoads) {
        risen += piece->Unentered ? 0 : 1;
    }
    int turned = 0;
    for (const auto* guide : world.findComponents<Tessaro::main::GuideTap>()) {
        turned += guide->Done ? 1 : 0;
    }
    const platform::Vec3 at = line->transform().position();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    std::printf("segments: %d\nobjects: %zu\nframes: %llu at %g fps\n", options.segments, objects,
                static_cast<unsigned long long>(frames), options.fps);
    std::printf("line: (%.3f, %.3f, %.3f), last segment reached %d of %d (%d corners turned)\n", at.x, at.y, at.z,
                std::min(turned + 1, options.segments), options.segments, turned);
    std::printf("diamonds collected: %d of %zu\n", line->DiamondCount, diamonds);
    std::printf("movers fired: %d of %zu\n", fired, movers.size());
    if (options.upRoads > 0) {
        std::printf("rising pieces risen: %d of %zu\n", risen, upRoads.size());
    }
    std::printf("set-up: %.3f s (generate %.3f s, load %.3f s)\n", setUpSeconds, generateSeconds,
                setUpSeconds - generateSeconds);
    std::printf("frame CPU: median %.4f ms, p99 %.4f ms, slowest %.4f ms\n", percentile(frameTimes, 0.5),
                percentile(frameTimes, 0.99), frameTimes.empty() ? 0.0 : frameTimes.back());
    std::printf("peak memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}

const CommandRegistration registration{
    "bench", "bench stress --segments S [--frames F] [--fps 120] [--up-roads N]   play a generated stress level headless and "
             "report set-up, frame CPU time and memory",
    &benchStress};

} // namespace
} // namespace corvalis_app
