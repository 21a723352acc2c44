#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/WorldSystem.h"
#include "platform/scene/LoadIssue.h"

namespace platform {

class GameObject;
class World;

// A scene change asked for in the background. Progress runs from 0 to 0.9 while the file
// is read and parsed, a frame at a time; with activation held back it stays at 0.9 until
// allowed; the change then happens at the end of a frame and progress reads 1.
class SceneLoadOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    bool allowSceneActivation = true;
    // Called once, on the frame thread, when the new scene is active (or the load failed).
    void onCompleted(std::function<void()> callback);

private:
    friend class SceneManager;
    void complete(bool failed);

    std::string name_;
    float progress_ = 0;
    int stage_ = 0;
    bool done_ = false;
    bool failed_ = false;
    std::string text_;
    std::unique_ptr<nlohmann::json> parsed_;
    std::vector<std::function<void()>> callbacks_;
};

// Loads scenes by name and by build index into its World. Scene NAME lives in
// assets/scenes/NAME.json; the build list (scenes/build.json of the first asset folder that
// has one) gives the indices: "Login" 0, "Home" 1, "Menu" 2, levels from 3; the lists of the
// folders searched after it add their other scenes at the end. A scene that does not load is reported with
// every problem and the running scene stays.
class SceneManager final : public WorldSystem {
public:
    explicit SceneManager(World& world) : world_(world) {}
    int order() const override { return -100; }
    void animate(double deltaSeconds) override;

    static const std::vector<std::string>& buildList();
    static void setBuildList(std::vector<std::string> names);
    // Reads the lists again at the next use: a tool that just added a level to one.
    static void forgetBuildList();
    static int buildIndexOf(const std::string& name);

    // Makes a scene's contents in place of reading its file (the file must still exist: it
    // names the scene). The maker answers nullopt for the scenes it leaves to their files.
    // Scenes loaded by name go through it; a file given by path does not.
    using SceneMaker = std::function<std::optional<nlohmann::json>(const std::string& name)>;
    static void setSceneMaker(SceneMaker maker);

    // Switches at the end of the current frame; false (and logged) for an unknown scene, or when
    // another change already waits for the end of this frame (the first request of a frame wins).
    bool loadScene(const std::string& name);
    bool loadScene(int buildIndex);
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(const std::string& name);
    // Switches now: for the runner's first scene and for tests. Returns the problems.
    std::vector<LoadIssue> loadSceneNow(const std::string& name);
    std::vector<LoadIssue> loadSceneFileNow(const std::string& path, const std::string& name);

    // Runs on every scene change once the new scene's objects exist, before any of their
    // creation calls: for tools that rewrite level data (the runner's autoplay).
    std::function<void(const std::vector<GameObject*>& roots)> beforeCreation;

    const std::string& activeSceneName() const { return activeName_; }
    int activeBuildIndex() const { return buildIndexOf(activeName_); }

private:
    std::vector<LoadIssue> switchTo(const nlohmann::json& scene, const std::string& file, const std::string& name);
    void advance(SceneLoadOperation& operation);

    World& world_;
    std::string activeName_;
    std::vector<std::shared_ptr<SceneLoadOperation>> operations_;
};

} // namespace platform
