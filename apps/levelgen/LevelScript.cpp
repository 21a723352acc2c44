/*
 * Turns what a track scripts (scenery, triggers and secondary lines) into scene JSON, and maps the
 * resulting objects back to the track keys they came from. addScript gathers them in three parent
 * groups and appends the ones that are not empty to the scene's objects. scriptOrigins walks the
 * same specs and rebuilds the same "group/name" paths, which describeAtTrackKey then looks up to
 * reword a problem. The two walks share the group constants and the name helpers, so a change to
 * how objects are named or nested has to reach both.
 */
#include "LevelScript.h"

#include "LevelInterface.h"
#include "LevelScene.h"
#include "SceneJson.h"
#include "ScriptValues.h"
#include "TrackLayout.h"
#include "TrackScript.h"

namespace levelgen {
namespace {

using scene::component;
using scene::Json;
using scene::object;
using scene::refTo;
using scene::rounded;
using scene::vec;

// The group names are also the first part of every path in scriptOrigins, as in "Triggers/Camera
// zoom".
constexpr const char* kSceneryGroup = "Scenery";
constexpr const char* kTriggerGroup = "Triggers";
constexpr const char* kSecondaryGroup = "SecondaryLines";
constexpr const char* kOtherLineMaterial = "materials/OtherLine.json";
// The launch sinks the base by its DownValue (2) and 0.01 more.
constexpr double kBaseDrop = 2.01;
// A cube, so the line it holds turns on it undistorted; its top just under the road's once sunk.
constexpr double kBaseSize = 2.4;
// A trigger volume across the road, tall enough for a jumping line.
constexpr double kTriggerHeight = 3;
constexpr double kTriggerDepth = 0.5;

Point pointOf(platform::Vec3 v) { return {v.x, v.y, v.z}; }

// K counts from 0 and the name from 1, so the first marker of a line "Left" is "Left marker 1".
std::string markerName(const SecondaryLineSpec& line, std::size_t k) {
    return line.name + " marker " + std::to_string(k + 1);
}

std::string starterName(const SecondaryLineSpec& line) { return "Start " + line.name; }

// A volume the line's front reaches at BEAT: it stands on the leg the line runs then, just
// ahead of the line's centre, across the road.
Json triggerVolume(const std::string& name, double beat, const ScriptValues& values, double roadWidth,
                   platform::Vec3 offset, std::optional<platform::Vec3> size, Json reaction) {
    const Leg& leg = values.path().legBefore(beat);
    // Without a size of its own the volume overhangs the road by half a unit on each side: a road
    // 4 wide gets a box 5 wide, 3 tall and 0.5 deep.
    const Point extent = size ? pointOf(*size) : Point{roadWidth + 1, kTriggerHeight, kTriggerDepth};
    // Half the depth is added to the line's half width, so the near face meets the line's front at
    // the beat however deep the volume is. With the default depth the centre lies 0.25 beyond that
    // front.
    Point center = values.path().pointAtBeat(beat) + leg.direction * (kLineHalfWidth + 0.5 * extent.z);
    // Replaces the path's height, so the volume's bottom rests on the road's top. The offset is
    // added afterwards and can still lift or shift it, along the world's axes rather than the
    // leg's.
    center.y = kRoadTop + 0.5 * extent.y;
    Json trigger = object(name);
    trigger["position"] = vec(center + pointOf(offset));
    trigger["rotation"] = vec(leg.heading);
    trigger["components"] = {component("BoxCollider", {{"isTrigger", true}, {"size", vec(extent)}}),
                             std::move(reaction)};
    return trigger;
}

// Builds one scenery entry and, through recursion, everything nested in it. CHILD tells whether
// the place is measured from the parent or has to be worked out by the script values.
Json sceneryObject(const ScenerySpec& spec, const ScriptValues& values, bool child) {
    std::vector<std::string> ignored; // checked when the track was read
    Json entry = object(spec.name);
    entry["id"] = scriptIds::scenery(spec.name);
    if (!spec.templatePath.empty()) {
        entry["template"] = spec.templatePath;
    }
    if (!spec.tag.empty()) {
        entry["tag"] = spec.tag;
    }
    if (!spec.active) {
        entry["active"] = false;
    }
    // A child's offset is written as it stands, relative to its parent; only top-level scenery
    // goes through sceneryPosition.
    entry["position"] = vec(child ? pointOf(spec.place.offset) : values.sceneryPosition(spec));
    entry["rotation"] = vec(spec.rotation);
    entry["scale"] = vec(spec.scale);
    // A templated object gets its name, id, tag, active state and transform from here and nothing
    // else. Mesh, collider, components and children are written only for objects without a
    // template.
    if (!spec.templatePath.empty()) {
        return entry;
    }
    Json components = Json::array();
    if (!spec.mesh.empty()) {
        Json renderer{{"mesh", spec.mesh}};
        if (!spec.material.empty()) {
            renderer["material"] = spec.material;
        }
        components.push_back(component("MeshRenderer", renderer));
    }
    if (spec.collider) {
        components.push_back(component("BoxCollider"));
    }
    // The track's own components come after the renderer and the collider, in the order they were
    // written, with their values resolved first.
    for (const Json& extra : values.resolve(spec.components, spec.key + ".components", ignored)) {
        components.push_back(extra);
    }
    entry["components"] = std::move(components);
    for (const ScenerySpec& inner : spec.children) {
        entry["children"].push_back(sceneryObject(inner, values, true));
    }
    return entry;
}

Json group(const char* name) {
    Json parent = object(name);
    parent["children"] = Json::array();
    return parent;
}

// The line, and a marker at each of its corners and one at its road's end (its last turn,
// after which it stops).
void addSecondaryLine(Json& parent, const SecondaryLineSpec& spec, const ScriptValues& values, const Track& track) {
    // Markers and line refer to each other by id: each marker's MainMover names the line, and the
    // line's Tapers lists the markers in running order. They are siblings in the group, so the
    // markers do not hang from the moving line.
    const Point start = values.secondaryStart(spec);
    const std::vector<Leg> legs = secondaryLegs(track, spec, start);
    const std::string lineId = scriptIds::secondaryLine(spec.name);
    Json tapers = Json::array();
    for (std::size_t k = 0; k < legs.size(); ++k) {
        // Each corner is the start of the next leg, and the last marker takes the end of the last
        // leg. Three legs give markers 1 and 2 at the corners and marker 3 at the road's end.
        const Point corner = k + 1 < legs.size() ? legs[k + 1].start : legs[k].end;
        Json marker = object(markerName(spec, k));
        marker["id"] = lineId + ":" + std::to_string(k + 1);
        marker["position"] = vec(corner);
        marker["components"] = {component("MeshRenderer", {{"mesh", "cube"}, {"castShadows", false}}),
                                component("OtherLineTaper", {{"MainMover", refTo(lineId)}})};
        tapers.push_back(refTo(marker["id"].get<std::string>()));
        parent["children"].push_back(marker);
    }
    Json line = object(spec.name);
    line["id"] = lineId;
    line["position"] = vec(start);
    line["rotation"] = vec(spec.firstHeading);
    // MaxTapCount equals the number of markers, so the marker at the end counts as a tap too. The
    // first heading serves both as the starting direction and as one of the two the line turns
    // between.
    line["components"] = {
        component("MeshRenderer", {{"mesh", "cube"}, {"material", kOtherLineMaterial}}),
        component("OtherLine", {{"MainTail", spec.tail},
                                {"Speed", rounded(spec.speed)},
                                {"MaxTapCount", legs.size()},
                                {"StartForward", vec(spec.firstHeading)},
                                {"TurnForward1", vec(spec.firstHeading)},
                                {"TurnForward2", vec(spec.secondHeading)},
                                {"Tapers", tapers},
                                {"RevivalUseTapers", spec.revivalUseTapers}})};
    parent["children"].push_back(line);
}

} // namespace

Point lineBaseStart() { return {0, kBaseDrop, 0}; }

Json lineBase() {
    Json base = object("LineBase");
    base["id"] = ids::LineBase;
    // The centre lies half the cube's size below the wanted top. At load that top is 2 above the
    // road's top, and after sinking 2.01 it ends 0.01 below it, so the two faces do not coincide.
    base["position"] = vec(Point{0, kBaseDrop + kRoadTop - 0.01 - 0.5 * kBaseSize, 0});
    base["scale"] = vec(Point{kBaseSize, kBaseSize, kBaseSize});
    base["components"] = {component("MeshRenderer", {{"mesh", "cube"}, {"material", "materials/LineBase.json"}}),
                          component("LineBase")};
    return base;
}

void addScript(Json& objects, const Track& track, const TrackLayout& layout) {
    const double roadWidth = layout.roadWidth;
    // A track without any script adds nothing, and the script values are not even built.
    if (track.scenery.empty() && track.triggers.empty() && track.secondaryLines.empty()) {
        return;
    }
    const ScriptValues values(track);
    std::vector<std::string> ignored; // checked when the track was read
    Json scenery = group(kSceneryGroup);
    for (const ScenerySpec& spec : track.scenery) {
        scenery["children"].push_back(sceneryObject(spec, values, false));
    }
    Json triggers = group(kTriggerGroup);
    for (const TriggerSpec& spec : track.triggers) {
        Json reaction = component(spec.type, values.resolve(spec.fields, spec.key + ".fields", ignored));
        triggers["children"].push_back(
            triggerVolume(spec.name, spec.beat, values, roadWidth, spec.offset, spec.size, std::move(reaction)));
    }
    Json secondary = group(kSecondaryGroup);
    for (const SecondaryLineSpec& spec : track.secondaryLines) {
        addSecondaryLine(secondary, spec, values, track);
        // The starter stands among the triggers, not beside its line, and scriptOrigins files it
        // there as well. It takes the default extent and no offset.
        Json starter = component("StartOtherLine", {{"MainMover", refTo(scriptIds::secondaryLine(spec.name))}});
        triggers["children"].push_back(
            triggerVolume(starterName(spec), spec.startBeat, values, roadWidth, {}, std::nullopt, std::move(starter)));
    }
    // Roads of secondary lines are plain template instances. They get no entry in scriptOrigins,
    // so a problem in one is not told by a track key.
    for (const Box& box : layout.secondaryRoads) {
        secondary["children"].push_back(scene::instance(templates::RoadBlock, box.center, box.rotation, box.size));
    }
    // Empty groups are left out, so the scene holds no childless parents. The others are moved
    // from and must not be used after this loop.
    for (Json* part : {&scenery, &triggers, &secondary}) {
        if (!(*part)["children"].empty()) {
            objects.push_back(std::move(*part));
        }
    }
}

ScriptOrigins scriptOrigins(const Track& track) {
    ScriptOrigins origins;
    const auto path = [](const char* group, const std::string& name) { return std::string(group) + "/" + name; };
    forEachScenery(track.scenery, [&](const ScenerySpec& spec, const std::string& below) {
        ScriptOrigin& origin = origins[path(kSceneryGroup, below)];
        origin.key = spec.key;
        // Runs backwards so that the first of several components of one type wins: with types A,
        // B, A, the key for A is written for index 2 and then overwritten for index 0. An empty
        // list skips the loop.
        for (std::size_t i = spec.components.size(); i-- > 0;) {
            const Json& entry = spec.components[i];
            if (entry.is_object() && entry.contains("type") && entry["type"].is_string()) {
                origin.fieldsKeys[entry["type"].get<std::string>()] =
                    spec.key + ".components[" + std::to_string(i) + "].fields";
            }
        }
    });
    for (const TriggerSpec& spec : track.triggers) {
        ScriptOrigin& origin = origins[path(kTriggerGroup, spec.name)];
        origin.key = spec.key;
        origin.fieldsKeys[spec.type] = spec.key + ".fields";
    }
    // The track writes a secondary line as one entry, so its starter, the line and its markers all
    // lead to that key, without keys for fields.
    for (const SecondaryLineSpec& spec : track.secondaryLines) {
        origins[path(kTriggerGroup, starterName(spec))].key = spec.key;
        origins[path(kSecondaryGroup, spec.name)].key = spec.key;
        // Counts one marker more than there are turns, for the one at the road's end: two turns
        // give markers 1 to 3. This has to match the number of legs addSecondaryLine walks.
        for (std::size_t k = 0; k <= spec.turns.size(); ++k) {
            origins[path(kSecondaryGroup, markerName(spec, k))].key = spec.key;
        }
    }
    return origins;
}

// Gives the most exact place it can: the field's own key, else the component's key, else the
// object's key with the component and field named in brackets.
std::string describeAtTrackKey(const ScriptOrigins& origins, const std::string& object, const std::string& component,
                               const std::string& field, const std::string& message) {
    const auto found = origins.find(object);
    if (found == origins.end()) {
        return {};
    }
    const ScriptOrigin& origin = found->second;
    const auto fields = origin.fieldsKeys.find(component);
    // Only components the track wrote have a fields key. A problem with the BoxCollider this code
    // adds to a trigger falls through and reads "triggers[4] (component 'BoxCollider', field
    // 'size'): ...".
    if (fields != origin.fieldsKeys.end() && !field.empty()) {
        return fields->second + "." + field + ": " + message;
    }
    std::string where = origin.key;
    if (fields != origin.fieldsKeys.end()) {
        // Of the component the track wrote: "scenery[1].components[0]".
        where = fields->second.substr(0, fields->second.size() - std::string(".fields").size());
    }
    if (!component.empty()) {
        where += " (component '" + component + "'" + (field.empty() ? "" : ", field '" + field + "'") + ")";
    }
    return where + ": " + message;
}

} // namespace levelgen
