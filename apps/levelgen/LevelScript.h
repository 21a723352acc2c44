#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "Track.h"
#include "TrackLayout.h"
#include "TrackPath.h"

namespace levelgen {

// Where the line stands at load: on its start base, as high above the road as the base sinks.
Point lineBaseStart();

// The start base: holds the line and the camera until the start page's first tap launches it.
nlohmann::json lineBase();

// What the track's script puts in the level: its scenery, its trigger volumes, its secondary
// lines with their markers, starters and roads (laid out in LAYOUT).
void addScript(nlohmann::json& objects, const Track& track, const TrackLayout& layout);

// The track key a scripted object of the scene comes from, and where the fields of each of
// its components were written ("CameraTrigger" -> "triggers[4].fields").
struct ScriptOrigin {
    std::string key;
    std::map<std::string, std::string> fieldsKeys;
};

// By the object's path of names ("Triggers/Camera zoom"), so the scene checker's problems
// can name the track's key.
using ScriptOrigins = std::map<std::string, ScriptOrigin>;
ScriptOrigins scriptOrigins(const Track& track);

// A problem the scene checker found, told by the track key it comes from when a scripted
// object holds it ("triggers[4].fields.NeedTime: expected a float, got a text"); empty when
// no scripted object does.
std::string describeAtTrackKey(const ScriptOrigins& origins, const std::string& object, const std::string& component,
                               const std::string& field, const std::string& message);

} // namespace levelgen
