/*
 * Supplies the file access, error reporting and reference handling that the field codecs call
 * while read fills a record. Problems gather in one list instead of stopping the work, and read
 * succeeds only if that list is empty, so each refusal below makes it fail.
 */
#include "platform/scene3d/AssetFileReader.h"

#include <fstream>

#include "platform/core/Asset.h"

namespace platform {

bool AssetFileReader::parse(Json& value) {
    std::ifstream in(file_);
    if (!in) {
        error("cannot be opened");
        return false;
    }
    // With exceptions turned off, malformed input comes back as a discarded value, which is tested
    // next.
    value = Json::parse(in, nullptr, false);
    if (value.is_discarded()) {
        error("is not valid JSON");
        return false;
    }
    return true;
}

std::string AssetFileReader::errorText() const {
    std::string text;
    for (const auto& problem : problems_) {
        text += (text.empty() ? "" : "\n") + problem;
    }
    return text;
}

void AssetFileReader::error(const std::string& message) {
    std::string where = file_.string();
    std::string field;
    for (const auto& segment : path_) {
        // Index segments attach without a dot: "layers", "[2]", "color" becomes "layers[2].color".
        field += (field.empty() || segment.front() == '[' ? "" : ".") + segment;
    }
    problems_.push_back(where + (field.empty() ? "" : ": " + field) + ": " + message);
}

void AssetFileReader::resolveObject(const Json&, std::function<void(GameObject*)>) {
    // The assign callback is never called, so no object reaches the field.
    error("an asset file cannot refer to scene objects");
}

void AssetFileReader::resolveComponent(const Json&, const std::string&, std::function<Component*(GameObject&)>,
                                       std::function<void(Component*)>) {
    error("an asset file cannot refer to components");
}

std::shared_ptr<const Template> AssetFileReader::loadTemplate(const std::string&) {
    error("an asset file cannot name templates");
    return nullptr;
}

std::shared_ptr<const void> AssetFileReader::loadAsset(std::type_index type, const std::string& path) {
    std::string problem;
    auto resource = AssetLoaders::load(type, path, problem);
    if (!resource) {
        // A loader's own message is preferred; an empty one is taken to mean that no loader
        // handled the type.
        error(problem.empty() ? "no loader for the asset '" + path + "'" : problem);
    }
    return resource;
}

} // namespace platform
