#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Template.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/LoadIssue.h"

namespace platform {

class GameObject;
class World;

struct LoadResult {
    std::vector<GameObject*> roots; // empty when the file did not load
    std::vector<LoadIssue> issues;  // empty when it loaded
    bool ok() const { return issues.empty(); }
};

// Reads scene and template files (JSON) into a World through the component registry.
// A file with any problem — malformed JSON, unknown component type or field, a value of
// the wrong type, a dangling reference, a missing asset — is reported whole and nothing of it
// stays in the world; no component of it ever gets a call.
class SceneLoader {
public:
    // Loads the objects of a scene file and applies its settings; runs the creation calls
    // of every object once all of them exist. FILE names the source in messages.
    static LoadResult loadScene(World& world, const nlohmann::json& scene, const std::string& file);
    // The two halves of loadScene, for a scene change that must drop the old scene between
    // them: builds and checks everything (no calls yet)...
    static LoadResult buildScene(World& world, const nlohmann::json& scene, const std::string& file);
    // ...then, once the old scene is gone, applies the settings and runs the creation calls.
    static void activateScene(World& world, const nlohmann::json& scene, const LoadResult& built);
    static LoadResult loadSceneFile(World& world, const std::filesystem::path& path);

    // Checks a scene or template file without keeping anything: the validator's entry.
    static std::vector<LoadIssue> validateFile(const std::filesystem::path& path);

    // A copy of TEMPLATE at POSITION and ROTATION (world), under PARENT when given.
    // Templates are checked when first loaded, so this fails only on programmer error.
    static GameObject* instantiate(World& world, const Template& templ, Vec3 position, Quat rotation,
                                   GameObject* parent = nullptr);

    // A template file by path under the asset folders, parsed and checked once and cached.
    // Null with ISSUES filled when it cannot be used.
    static std::shared_ptr<const Template> loadTemplate(const std::string& path, std::vector<LoadIssue>& issues);
    static void clearTemplateCache();

    // Parses FILE as JSON; on failure fills ISSUE and returns null.
    static std::unique_ptr<nlohmann::json> readJsonFile(const std::filesystem::path& file, LoadIssue& issue);
};

} // namespace platform
