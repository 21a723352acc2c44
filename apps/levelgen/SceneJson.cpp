/*
 * Builds the JSON pieces of a scene and turns a finished tree into text. The builders return plain
 * values that nest in one another, with coordinates rounded on the way in. For output, format
 * hands the tree to write, which asks compact for a value's one-line form and splits the value
 * when that is too long. Both take object keys from orderedKeys, so the key order is the same in
 * either layout.
 */
#include "SceneJson.h"

#include <array>
#include <cmath>
#include <string_view>

namespace levelgen::scene {
namespace {

constexpr std::array<std::string_view, 16> kLeadingKeys{
    "id",       "name",  "tag",      "active",     "template", "position", "rotation",   "scale",
    "settings", "scenes", "type",    "enabled",    "fields",   "components", "children", "objects"};

// Json iterates its keys in sorted order, so the second loop adds the rest by name: an object with
// b, name, a and id comes out as id, name, a, b.
std::vector<std::string> orderedKeys(const Json& object) {
    std::vector<std::string> keys;
    for (std::string_view leading : kLeadingKeys) {
        if (object.contains(leading)) {
            keys.emplace_back(leading);
        }
    }
    for (const auto& [key, value] : object.items()) {
        if (std::find(kLeadingKeys.begin(), kLeadingKeys.end(), key) == kLeadingKeys.end()) {
            keys.push_back(key);
        }
    }
    return keys;
}

std::string compact(const Json& json) {
    if (!json.is_object()) {
        if (!json.is_array()) {
            return json.dump();
        }
        std::string out = "[";
        for (std::size_t i = 0; i < json.size(); ++i) {
            out += (i ? ", " : "") + compact(json[i]);
        }
        return out + "]";
    }
    std::string out = "{";
    bool first = true;
    for (const auto& key : orderedKeys(json)) {
        out += (first ? "" : ", ") + Json(key).dump() + ": " + compact(json[key]);
        first = false;
    }
    return out + "}";
}

// Appends to OUT without indenting its first line, because the caller has already written the
// indent and any key there.
void write(const Json& json, std::size_t indent, std::size_t width, std::string& out) {
    std::string flat = compact(json);
    // The width counts the indent and the value, not a key before it or a comma after: at indent 2
    // and width 110, 108 characters stay on one line and 109 are split. Scalars and empty
    // containers have nothing to split, so they go out whole.
    if (indent + flat.size() <= width || !(json.is_object() || json.is_array()) || json.empty()) {
        out += flat;
        return;
    }
    const std::string inner(indent + 2, ' ');
    const bool isObject = json.is_object();
    out += isObject ? "{\n" : "[\n";
    if (isObject) {
        const auto keys = orderedKeys(json);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            out += inner + Json(keys[i]).dump() + ": ";
            write(json[keys[i]], indent + 2, width, out);
            out += i + 1 < keys.size() ? ",\n" : "\n";
        }
    } else {
        for (std::size_t i = 0; i < json.size(); ++i) {
            out += inner;
            write(json[i], indent + 2, width, out);
            out += i + 1 < json.size() ? ",\n" : "\n";
        }
    }
    out += std::string(indent, ' ') + (isObject ? "}" : "]");
}

} // namespace

// 1.23456 is scaled to 12345.6, rounded to 12346 and returned as 1.2346.
double rounded(double value) {
    // + 0.0 turns a negative zero into zero, so no "-0.0" reaches the file.
    return std::round(value * 10000.0) / 10000.0 + 0.0;
}

Json vec(Point p) { return Json::array({rounded(p.x), rounded(p.y), rounded(p.z)}); }
// Rounding also hides the float's inexactness: 0.1f widened to double would otherwise print as
// 0.10000000149.
Json vec(platform::Vec3 v) { return vec(Point{v.x, v.y, v.z}); }
Json vec2(double x, double y) { return Json::array({rounded(x), rounded(y)}); }
Json refTo(const std::string& id) { return Json{{"ref", id}}; }

Json object(const std::string& name) { return Json{{"name", name}}; }

// Empty fields are left out of the entry altogether, so a reader of the result can't count on the
// "fields" key.
Json component(const std::string& type, Json fields) {
    Json entry{{"type", type}};
    if (!fields.empty()) {
        entry["fields"] = std::move(fields);
    }
    return entry;
}

Json instance(const std::string& templatePath, Point position, platform::Vec3 rotation, Point scale) {
    return Json{{"template", templatePath}, {"position", vec(position)}, {"rotation", vec(rotation)},
                {"scale", vec(scale)}};
}

Json listener(const std::string& target, const std::string& type, const std::string& method) {
    return Json{{"target", refTo(target)}, {"component", type}, {"method", method}};
}

std::string format(const Json& json, std::size_t width) {
    std::string out;
    write(json, 0, width, out);
    return out + "\n";
}

} // namespace levelgen::scene
