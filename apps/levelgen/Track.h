#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math/Vec3.h"

namespace levelgen {

// Walls straight ahead of the corners: a line that misses its turn runs into one.
struct WallRule {
    int every = 1; // a wall at every N-th corner (1: all of them)
    float height = 1.5f;
    float thickness = 0.5f;
};

// Static boxes scattered beside the road, placed from a seed so a track always makes the
// same scene.
struct DecorationRule {
    int perSegment = 0;
    float minOffset = 3; // from the path's centre line to the box's centre
    float maxOffset = 8;
    float minSize = 0.5f;
    float maxSize = 2;
    bool colliders = true;
    unsigned seed = 1;
};

struct EndingRule {
    double beat = 0; // where the ending's trigger stands, after the last turn
    bool gate = true;
    float gateOpenSeconds = 1;
    float winWaitSeconds = 1;
    bool cameraStops = false;
};

struct CameraRule {
    platform::Vec3 addPosition{0, 0, 0};
    platform::Vec3 rotate{45, 45, 0};
    float distance = 25;
    float followSpeed = 1.2f;
};

enum class GuideKind { Shown, Automatic, None };

// Where a collectible stands: how far along the path (the line's centre passes through it),
// and the key that put it there, for messages ("diamonds[2]").
struct PathSpot {
    double distance = 0;
    std::string key;
};

struct MooncakeSpot {
    PathSpot spot;
    int id = 0; // unique across every level: its record key is "mooncake_got" + id
};

// What the line picks up or passes on its way, in the description's order.
struct Collectibles {
    std::vector<PathSpot> checkpoints;
    std::vector<PathSpot> crowns; // at most 3: the level's view has three crown icons
    std::vector<PathSpot> diamonds;
    std::vector<PathSpot> tokens; // each hides a diamond until the line touches it
    std::vector<MooncakeSpot> mooncakes;

    // A crash past one of these offers the revival screen.
    bool hasRevivalTargets() const { return !checkpoints.empty() || !crowns.empty(); }
};

// Where something the track declares stands: on the path at a beat (its centre where the
// line's centre is then) plus an offset, or at an absolute world position.
struct Placement {
    std::optional<double> beat;
    platform::Vec3 offset{0, 0, 0}; // world axes; with no beat, the world position itself
};

// A named object of the level's scenery: a box or model, or a copy of a template, with
// components of its own that triggers may drive.
struct ScenerySpec {
    std::string key; // "scenery[2]", for messages
    std::string name;
    Placement place;
    platform::Vec3 rotation{0, 0, 0};
    platform::Vec3 scale{1, 1, 1};
    std::string mesh = "cube"; // a primitive or a .gltf path; empty: no renderer
    std::string material;
    std::string templatePath; // instead of mesh and material
    std::string tag;
    bool active = true;
    bool collider = false;
    nlohmann::json components = nlohmann::json::array(); // as the scene format writes them
    // Placed in this one's frame (a user-interface box on a canvas, a lamp on a pillar).
    std::vector<ScenerySpec> children;
};

// A trigger volume the line passes: one component of the trigger kit with its fields as the
// scene format writes them; {"ref": NAME} may name scenery, a secondary line or a level
// object, and {"pathAt": BEAT, "offset": V} or {"sceneryAt": NAME, "offset": V} stand for a
// world position.
struct TriggerSpec {
    std::string key; // "triggers[3]"
    std::string name;
    double beat = 0; // the line's front touches the volume at this beat
    std::string type;
    nlohmann::json fields = nlohmann::json::object();
    platform::Vec3 offset{0, 0, 0};
    std::optional<platform::Vec3> size;
};

// A scripted line that runs beside the player's once the player's line passes startBeat: it
// starts at the player's path there plus offset and turns at its own beats.
struct SecondaryLineSpec {
    std::string key; // "secondaryLines[0]"
    std::string name;
    double startBeat = 0;
    platform::Vec3 offset{0, 0, 0};
    float speed = 3;
    platform::Vec3 firstHeading{0, 90, 0};
    platform::Vec3 secondHeading{0, 0, 0};
    std::vector<double> turns;
    double endBeat = 0; // where its road ends and it stops
    bool road = true;
    bool revivalUseTapers = true;
    std::string tail = "templates/OtherLineTail.json";
};

// A change of the line's course at a beat, made by a SetLineTurn or EndTurn trigger: the
// road follows it.
struct CourseChange {
    std::string key;
    double beat = 0;
    bool endTurn = false;          // EndTurn: one last turn to `forward`, then no more turns
    platform::Vec3 forward{0, 0, 0};
    platform::Vec3 turn1{0, 90, 0}; // SetLineTurn's new pair
    platform::Vec3 turn2{0, 0, 0};
    bool enableTurn = true;
};

struct SpeedChange {
    double beat = 0;
    float speed = 0;
};

// A level as a designer describes it: who it is, how fast it runs, its music and the beats
// at which the line turns. Beat 0 is the start tap, when the music starts.
struct Track {
    std::string name;      // the scene's name
    std::string recordKey; // prefix of the level's record keys
    std::array<std::string, 5> displayNames;
    float speed = 3;
    std::string musicClip; // asset path, e.g. "music/demo.ogg"
    double bpm = 120;
    std::vector<double> turns;
    platform::Vec3 firstHeading{0, 90, 0};
    platform::Vec3 secondHeading{0, 0, 0};
    float roadWidth = 1.5f; // the least width: a wider timing window widens the road
    float roadHeight = 1;
    // Half the timing window at a corner: a tap this much early or late still turns the line
    // onto the next run, clear of the corner's wall.
    double timingWindowMs = 50;
    GuideKind guides = GuideKind::Shown;
    // A challenge level: a challenge taper on every corner rates the taps, no start page
    // or start base, and the run's score is the level's record.
    bool challenge = false;
    std::optional<WallRule> walls;
    std::optional<DecorationRule> decorations;
    std::optional<EndingRule> ending;
    // Where the road stops; without it, past the ending's run-out, or 4 beats after the
    // last turn in a level with no ending.
    std::optional<double> endBeat;
    CameraRule camera;
    Collectibles collectibles;
    std::vector<ScenerySpec> scenery;
    std::vector<TriggerSpec> triggers;
    std::vector<SecondaryLineSpec> secondaryLines;
    // What the triggers do to the line's path, in beat order.
    std::vector<CourseChange> courseChanges;
    std::vector<SpeedChange> speedChanges;

    double secondsAt(double beat) const { return beat * 60.0 / bpm; }
    // How far the line has run at BEAT: Speed x 5 units per second, at each SpeedChanger's
    // speed from its beat on.
    double distanceAt(double beat) const;
    double beatAtDistance(double distance) const;
    float speedAt(double beat) const;
    // The fastest the line runs: the road is as wide as a tap off by the window needs there.
    float topSpeed() const;
};

// Reads a track description. On bad input returns nothing and fills ERRORS, one line per
// problem, each naming the field ("turns[3]: ...").
std::optional<Track> parseTrack(const nlohmann::json& json, std::vector<std::string>& errors);
std::optional<Track> loadTrackFile(const std::filesystem::path& file, std::vector<std::string>& errors);

} // namespace levelgen
