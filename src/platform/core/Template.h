#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace platform {

// A template file (assets/templates/...): one object tree that the game copies at run time.
// It is kept as parsed level data and instantiated through the scene loader, so a copy gets
// exactly what a scene object written the same way would get.
class Template {
public:
    Template(std::string path, nlohmann::json object) : path_(std::move(path)), object_(std::move(object)) {}
    const std::string& path() const { return path_; }
    const nlohmann::json& object() const { return object_; }

private:
    std::string path_;
    nlohmann::json object_;
};

} // namespace platform
