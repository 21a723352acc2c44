#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "TrackPath.h"

// Small builders for scene-file JSON, so the generator reads like the scene it writes.
namespace levelgen::scene {

using Json = nlohmann::json;

// Positions are written to a tenth of a millimetre: enough for any level, and short.
double rounded(double value);
Json vec(Point p);
Json vec(platform::Vec3 v);
Json vec2(double x, double y);
Json refTo(const std::string& id);

Json object(const std::string& name);
Json component(const std::string& type, Json fields = Json::object());
// A copy of a template file at a pose.
Json instance(const std::string& templatePath, Point position, platform::Vec3 rotation, Point scale);
// One persistent listener of an event hook: METHOD of TYPE on the object TARGET.
Json listener(const std::string& target, const std::string& type, const std::string& method);

// Writes a scene or template: nested values on their own lines until one fits in WIDTH
// characters; the usual keys of objects and components first, the rest by name.
std::string format(const Json& json, std::size_t width = 110);

} // namespace levelgen::scene
