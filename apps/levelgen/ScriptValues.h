#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Track.h"
#include "TrackPath.h"

namespace levelgen {

// The scene ids of what a track's script names, and the world places it gives by beat.
namespace scriptIds {
std::string scenery(const std::string& name);
std::string secondaryLine(const std::string& name);
} // namespace scriptIds

// Turns the values a track's script writes into what the scene format reads: {"ref": NAME}
// into a reference to the object NAME, {"pathAt": BEAT, "offset": V} and {"sceneryAt": NAME,
// "offset": V} into world positions. Everything else stays as written.
class ScriptValues {
public:
    explicit ScriptValues(const Track& track);

    // VALUE resolved; every name or place that is not there is an error under KEY's path
    // ("triggers[2].fields.Position[0].Pos: ...").
    nlohmann::json resolve(const nlohmann::json& value, const std::string& key, std::vector<std::string>& errors) const;

    const TrackPath& path() const { return path_; }
    Point sceneryPosition(const ScenerySpec& spec) const;
    // Where a secondary line starts: the player's path at its start beat, plus its offset.
    Point secondaryStart(const SecondaryLineSpec& line) const;

private:
    nlohmann::json resolvePlace(const nlohmann::json& value, const std::string& key, std::vector<std::string>& errors) const;

    const Track& track_;
    TrackPath path_;
    std::map<std::string, std::string> ids_;
    std::map<std::string, const ScenerySpec*> scenery_;
};

} // namespace levelgen
