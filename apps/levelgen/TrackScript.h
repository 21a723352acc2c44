#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectReader.h"
#include "Track.h"

// The scripted part of a track: its named scenery, its trigger volumes and its secondary
// lines, read from the description and checked against the path.
namespace levelgen {

// The last beat a level may use: kMaxLevelSeconds of music at the track's tempo.
double lastBeat(const Track& track);
std::string withinTheLevel(const Track& track);

// Names a trigger's {"ref": NAME} may give besides scenery and secondary lines.
namespace levelObjects {
inline constexpr const char* Line = "Line";
inline constexpr const char* Camera = "Camera";       // the Camera and its CameraShake
inline constexpr const char* CameraRig = "CameraRig"; // the CameraFollower
inline constexpr const char* Sun = "Sun";             // the level's Light
} // namespace levelObjects

// Reads "scenery", "triggers" and "secondaryLines", and the course and speed changes the
// triggers make.
void readScript(ObjectReader& reader, Track& track);

// What the whole path decides: every heading runs toward +x or +z, turns and course changes
// agree, every named reference and place exists, every beat lies on the road.
std::vector<std::string> checkScript(const Track& track);

// Calls VISIT for every scenery object, children after their parent, with its path of names
// below the scenery's group ("Pillar/Lamp").
void forEachScenery(const std::vector<ScenerySpec>& scenery,
                    const std::function<void(const ScenerySpec&, const std::string&)>& visit,
                    const std::string& parentPath = "");

// Why HEADING breaks the rule that a line runs toward +x or +z, if it does.
std::optional<std::string> headingProblem(platform::Vec3 heading);

} // namespace levelgen
