/*
 * Derives what the level menu shows from a level scene's JSON: names, colours and counts in
 * readLevelLook, a shrunken copy of the opening stretch in levelPreview. Both find the line by its
 * MainLine component, not by its name or id, and leave the scene unchanged. Absent fields fall
 * back to defaults. Without a line readLevelLook fails with an error, whereas levelPreview
 * measures from the origin.
 */
#include "LevelPreview.h"

#include <cmath>

#include "SceneJson.h"

namespace levelgen {
namespace {

using scene::Json;

// The result points into OBJECT and holds only while that JSON lives unchanged. It is null when
// there is no component list or no match, which fieldsOf accepts.
const Json* componentOf(const Json& object, const std::string& type) {
    if (!object.contains("components")) {
        return nullptr;
    }
    for (const Json& component : object["components"]) {
        if (component.value("type", "") == type) {
            return &component;
        }
    }
    return nullptr;
}

// The first object, depth first, that carries a component of TYPE.
const Json* findWith(const Json& objects, const std::string& type) {
    for (const Json& object : objects) {
        if (componentOf(object, type) != nullptr) {
            return &object;
        }
        if (object.contains("children")) {
            if (const Json* found = findWith(object["children"], type)) {
                return found;
            }
        }
    }
    return nullptr;
}

// A null component or one without fields gives an empty object rather than null, since value()
// throws on anything but an object. Callers can thus chain value() and get their defaults.
Json fieldsOf(const Json* component) {
    return component != nullptr && component->contains("fields") ? (*component)["fields"] : Json::object();
}

// Anything but an array of three reads as 0 on every axis.
double coordinate(const Json& position, std::size_t axis) {
    return position.is_array() && position.size() == 3 ? position[axis].get<double>() : 0.0;
}

} // namespace

std::optional<LevelLook> readLevelLook(const Json& levelScene, const std::string& sceneName, std::string& error) {
    // Kept in a named copy because findWith returns pointers into it.
    const Json objects = levelScene.value("objects", Json::array());
    const Json* line = findWith(objects, "MainLine");
    if (line == nullptr) {
        error = "the scene '" + sceneName + "' has no MainLine";
        return std::nullopt;
    }
    const Json fields = fieldsOf(componentOf(*line, "MainLine"));
    const Json info = fields.value("gUIObjects", Json::object()).value("LevelInformation", Json::object());
    LevelLook look;
    look.sceneName = sceneName;
    look.compareLevelName = info.value("CompareLevelName", sceneName);
    // Without names, the scene's name stands in for each of the five languages.
    look.levelName = info.value("LevelName", std::vector<std::string>(5, sceneName));
    look.maxDiamondCount = info.value("MaxDiamondCount", 10);
    look.hasCrown = info.value("HasCrown", true);
    look.lineColor = fields.value("mainObjects", Json::object()).value("LineColor", Json("#FFFFFF"));
    look.music = fieldsOf(componentOf(*line, "AudioSource")).value("clip", "");
    const Json fog = levelScene.value("settings", Json::object()).value("fog", Json::object());
    look.fogStart = fog.value("start", 0.0);
    look.fogEnd = fog.value("end", 80.0);
    look.backgroundColor = fog.value("color", Json("#000000"));
    if (const Json* camera = findWith(objects, "Camera")) {
        // The camera's background wins, then the fog's colour, then black.
        look.backgroundColor = fieldsOf(componentOf(*camera, "Camera")).value("backgroundColor", look.backgroundColor);
    }
    return look;
}

// Looks only at top-level objects that have both a template and a position; what is nested under a
// parent, such as the guides, is not searched.
Json levelPreview(const Json& levelScene, const std::string& name, const PreviewRule& rule) {
    const Json objects = levelScene.value("objects", Json::array());
    const Json* line = findWith(objects, "MainLine");
    const Json start = line != nullptr ? line->value("position", Json::array({0, 0, 0})) : Json::array({0, 0, 0});
    const double x0 = coordinate(start, 0), y0 = coordinate(start, 1), z0 = coordinate(start, 2);
    std::vector<const Json*> copied;
    double sumX = 0, sumZ = 0;
    for (const Json& object : objects) {
        if (!object.contains("template") || !object.contains("position")) {
            continue;
        }
        const Json& at = object["position"];
        const double dx = coordinate(at, 0) - x0, dz = coordinate(at, 2) - z0;
        // Measured to the object's position, ignoring height and size, with the limit included:
        // offsets of 54 and 72 give exactly 90 and are copied at the default reach.
        if (std::hypot(dx, dz) <= rule.reach) {
            copied.push_back(&object);
            sumX += dx;
            sumZ += dz;
        }
    }
    // Centred on what it copies, so the stretch fills the view whichever way the road runs.
    const double count = copied.empty() ? 1.0 : static_cast<double>(copied.size());
    // With nothing copied the sums are 0 and the count 1, so the centre is the line's start.
    // Pieces at z offsets 0 and 80 give a centre at 40; their copies lie at -40 and 40, which a
    // scale of 0.2 brings to -8 and 8.
    const double cx = x0 + sumX / count, cz = z0 + sumZ / count;
    Json preview = scene::object(name);
    preview["scale"] = scene::vec(Point{rule.scale, rule.scale, rule.scale});
    preview["children"] = Json::array();
    for (const Json* object : copied) {
        Json copy = *object;
        const Json& at = (*object)["position"];
        // Only the position changes. Height is taken from the line's start, not from the average,
        // and the parent's scale shrinks sizes and distances alike.
        copy["position"] = scene::vec(Point{coordinate(at, 0) - cx, coordinate(at, 1) - y0, coordinate(at, 2) - cz});
        preview["children"].push_back(std::move(copy));
    }
    return preview;
}

} // namespace levelgen
