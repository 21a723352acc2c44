/*
 * Resolves the names and places in script values against one track. The constructor fills two name
 * tables and builds the path; resolve then walks a value recursively, swaps references through
 * ids_, hands places to resolvePlace and copies the rest. A failure adds an error and leaves a
 * null in the result while the walk goes on, so the error list tells whether the result is usable.
 */
#include "ScriptValues.h"

#include "LevelInterface.h"
#include "ObjectReader.h"
#include "SceneJson.h"
#include "TrackLayout.h"
#include "TrackScript.h"

namespace levelgen {
namespace {

using Json = nlohmann::json;

Point pointOf(platform::Vec3 v) { return {v.x, v.y, v.z}; }

// One of the two keys is enough, so an object with both still reaches resolvePlace and gets its
// error there.
bool isPlace(const Json& value) {
    return value.is_object() && (value.contains("pathAt") || value.contains("sceneryAt"));
}

// The size must be exactly 1: an object with "ref" and a second key is walked as an ordinary
// object and its "ref" text stays unresolved.
bool isNamedReference(const Json& value) {
    return value.is_object() && value.size() == 1 && value.contains("ref") && value["ref"].is_string();
}

} // namespace

namespace scriptIds {
std::string scenery(const std::string& name) { return "scenery:" + name; }
std::string secondaryLine(const std::string& name) { return "secondaryLine:" + name; }
} // namespace scriptIds

// Keeps a reference to the track and pointers to its scenery entries, so the track must outlive
// this object and its scenery list must not be changed. When names repeat, the last id written
// wins.
ScriptValues::ScriptValues(const Track& track) : track_(track), path_(track, roadEndBeat(track)) {
    ids_[levelObjects::Line] = ids::Line;
    ids_[levelObjects::Camera] = ids::Camera;
    ids_[levelObjects::CameraRig] = ids::CameraRig;
    ids_[levelObjects::Sun] = ids::Sun;
    forEachScenery(track.scenery, [&](const ScenerySpec& spec, const std::string&) {
        ids_[spec.name] = scriptIds::scenery(spec.name);
    });
    // Places are given by the top objects only: a child's position is in its parent's frame.
    for (const ScenerySpec& spec : track.scenery) {
        scenery_[spec.name] = &spec;
    }
    for (const SecondaryLineSpec& line : track.secondaryLines) {
        ids_[line.name] = scriptIds::secondaryLine(line.name);
    }
}

// With a beat the offset is measured from the path at that beat; without one it is the world
// position itself.
Point ScriptValues::sceneryPosition(const ScenerySpec& spec) const {
    const Point offset = pointOf(spec.place.offset);
    return spec.place.beat ? path_.pointAtBeat(*spec.place.beat) + offset : offset;
}

Point ScriptValues::secondaryStart(const SecondaryLineSpec& line) const {
    return path_.pointAtBeat(line.startBeat) + pointOf(line.offset);
}

Json ScriptValues::resolvePlace(const Json& value, const std::string& key, std::vector<std::string>& errors) const {
    const std::size_t before = errors.size();
    double beat = -1;
    std::string name;
    platform::Vec3 offset{};
    {
        // The inner scope ends the reader here, so its unknown-key errors are in the list before
        // the count is compared below.
        ObjectReader in(value, key, errors);
        in.number("pathAt", beat, false, notNegative, "a beat, 0 or more");
        in.text("sceneryAt", name, false);
        in.vector("offset", offset);
    }
    if (value.contains("pathAt") == value.contains("sceneryAt")) {
        errors.push_back(key + ": give either \"pathAt\" (a beat) or \"sceneryAt\" (a scenery name)");
    }
    if (errors.size() != before) {
        return nullptr;
    }
    // The text getter refuses empty names, so a non-empty one means that "sceneryAt" was given.
    if (!name.empty()) {
        const auto found = scenery_.find(name);
        if (found == scenery_.end()) {
            errors.push_back(key + ".sceneryAt: no top scenery object (one that is no child) is named \"" + name + "\"");
            return nullptr;
        }
        return scene::vec(sceneryPosition(*found->second) + pointOf(offset));
    }
    // The path was built up to the road's end, and the reader has already refused negative beats.
    if (beat > roadEndBeat(track_)) {
        errors.push_back(key + ".pathAt: beat " + formatted(beat) + " lies past the road's end at beat " +
                         formatted(roadEndBeat(track_)));
        return nullptr;
    }
    return scene::vec(path_.pointAtBeat(beat) + pointOf(offset));
}

Json ScriptValues::resolve(const Json& value, const std::string& key, std::vector<std::string>& errors) const {
    if (isNamedReference(value)) {
        const std::string name = value["ref"].get<std::string>();
        const auto found = ids_.find(name);
        if (found == ids_.end()) {
            errors.push_back(key + ": no scenery, secondary line or level object (Line, Camera, CameraRig, Sun) "
                                   "is named \"" + name + "\"");
            return nullptr;
        }
        return scene::refTo(found->second);
    }
    // Must come before the general object case, which would copy "pathAt" through as plain data.
    if (isPlace(value)) {
        return resolvePlace(value, key, errors);
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [name, item] : value.items()) {
            // The path grows with the depth: "triggers[2].fields" becomes
            // "triggers[2].fields.Position", and the array case below adds "[0]".
            out[name] = resolve(item, key + "." + name, errors);
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (std::size_t i = 0; i < value.size(); ++i) {
            out.push_back(resolve(value[i], key + "[" + std::to_string(i) + "]", errors));
        }
        return out;
    }
    return value;
}

} // namespace levelgen
