/*
 * Turns a scene name or build index into a running scene, and every successful route ends in
 * switchTo, which builds the new scene before the old one goes. Immediate loads call it directly,
 * loadScene defers it to the end of the frame, and loadSceneAsync queues an operation that animate
 * moves forward by stages until it asks for the same deferral. The build list and the scene maker
 * are static, so all managers share them, and the list is read at its first use.
 */
#include "platform/scene/SceneManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/core/Asset.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/scene/BoundedJsonParser.h"
#include "platform/scene/SceneLoader.h"

namespace platform {
namespace {

std::vector<std::string>& buildNames() {
    static std::vector<std::string> names;
    return names;
}

bool& buildListLoaded() {
    static bool loaded = false;
    return loaded;
}

SceneManager::SceneMaker& sceneMaker() {
    static SceneManager::SceneMaker maker;
    return maker;
}

std::optional<nlohmann::json> madeScene(const std::string& name) {
    // An empty std::function throws when called, so with no maker set the answer is nullopt and
    // callers fall back to the file.
    return sceneMaker() ? sceneMaker()(name) : std::nullopt;
}

std::string sceneFilePath(const std::string& name) { return "scenes/" + name + ".json"; }

// One folder's list, or nothing when it has none (or a damaged one, then logged).
std::optional<std::vector<std::string>> readBuildListFile(const std::filesystem::path& file) {
    // The error_code overload reports a failing lookup as false instead of throwing, so such a
    // folder counts as having no list.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored)) {
        return std::nullopt;
    }
    LoadIssue issue;
    auto json = SceneLoader::readJsonFile(file, issue);
    // Indexing a non-const object with a missing key inserts null, so a file without "scenes"
    // fails the array test here. The is_object test must come first, because indexing a string or
    // number this way throws.
    if (!json || !json->is_object() || !(*json)["scenes"].is_array()) {
        Log::write(file.string() + " is not {\"scenes\": [NAME, ...]}: left out of the build indices");
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const auto& name : (*json)["scenes"]) {
        // Entries that are not strings are skipped and take no index: ["A", 5, "B"] gives B index
        // 1.
        if (name.is_string()) {
            names.push_back(name.get<std::string>());
        }
    }
    return names;
}

// The first folder's list gives the indices, as every first-found asset does; the lists of
// the folders searched after it add their scenes at the end, so levels made into the
// player's own data folder join the game's.
void readBuildList() {
    // Set before reading, so when no folder has a list the empty result stands and the folders are
    // not searched at every call.
    buildListLoaded() = true;
    bool first = true;
    for (const auto& root : AssetPaths::roots()) {
        const auto names = readBuildListFile(root / "scenes/build.json");
        if (!names) {
            continue;
        }
        for (const auto& name : *names) {
            auto& known = buildNames();
            // Only later lists are checked for duplicates; the first is taken as written, so its
            // positions stay the indices. With [A, B, A] and then [B, C] the result is A, B, A, C.
            if (first || std::find(known.begin(), known.end(), name) == known.end()) {
                known.push_back(name);
            }
        }
        // Reached only after a usable list, even an empty one; a missing or damaged list leaves
        // the next folder to be the first.
        first = false;
    }
}

} // namespace

void SceneLoadOperation::onCompleted(std::function<void()> callback) {
    // An operation that is already done will not run its list again, so a late callback runs at
    // once, inside this call.
    if (done_) {
        callback();
        return;
    }
    callbacks_.push_back(std::move(callback));
}

void SceneLoadOperation::complete(bool failed) {
    // The state is final before any callback runs, so a callback sees the outcome, and one that
    // registers another has it called immediately. On failure progress keeps its last value, for
    // example 0.3 when parsing failed.
    done_ = true;
    failed_ = failed;
    progress_ = failed ? progress_ : 1.0f;
    auto callbacks = std::move(callbacks_);
    for (auto& callback : callbacks) {
        callback();
    }
}

const std::vector<std::string>& SceneManager::buildList() {
    if (!buildListLoaded()) {
        readBuildList();
    }
    return buildNames();
}

void SceneManager::setBuildList(std::vector<std::string> names) {
    buildNames() = std::move(names);
    // Marks the list as loaded so that the next buildList call does not append the files' names to
    // these.
    buildListLoaded() = true;
}

void SceneManager::forgetBuildList() {
    // readBuildList appends, so the old names must go before it runs again.
    buildNames().clear();
    buildListLoaded() = false;
}

void SceneManager::setSceneMaker(SceneMaker maker) { sceneMaker() = std::move(maker); }

int SceneManager::buildIndexOf(const std::string& name) {
    const auto& names = buildList();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<LoadIssue> SceneManager::switchTo(const nlohmann::json& scene, const std::string& file,
                                              const std::string& name) {
    // Building comes first because it can fail: on any issue the return below leaves the old scene
    // and activeName_ untouched.
    LoadResult built = SceneLoader::buildScene(world_, scene, file);
    if (!built.ok()) {
        Log::write("scene '" + name + "' did not load:\n" + describeIssues(built.issues));
        return built.issues;
    }
    world_.unloadSceneObjects(built.roots);
    // Set ahead of the hook and the creation calls, so code run by them that asks for the active
    // scene gets the new name.
    activeName_ = name;
    if (beforeCreation) {
        beforeCreation(built.roots);
    }
    SceneLoader::activateScene(world_, scene, built);
    return {};
}

std::vector<LoadIssue> SceneManager::loadSceneFileNow(const std::string& path, const std::string& name) {
    LoadIssue issue;
    auto json = SceneLoader::readJsonFile(path, issue);
    if (!json) {
        Log::write("scene '" + name + "' did not load:\n" + issue.describe());
        return {issue};
    }
    return switchTo(*json, path, name);
}

std::vector<LoadIssue> SceneManager::loadSceneNow(const std::string& name) {
    auto file = AssetPaths::resolve(sceneFilePath(name));
    if (!file) {
        LoadIssue issue{sceneFilePath(name), "", "", "", "no scene of that name in the asset folders"};
        Log::write("scene '" + name + "' did not load: " + issue.describe());
        return {issue};
    }
    // Asked only after the file was found; a made scene still carries that file's path in its
    // messages.
    if (auto made = madeScene(name)) {
        return switchTo(*made, file->string(), name);
    }
    return loadSceneFileNow(file->string(), name);
}

bool SceneManager::loadScene(const std::string& name) {
    if (!AssetPaths::resolve(sceneFilePath(name))) {
        Log::write("no scene named '" + name + "'");
        return false;
    }
    // The name is captured by value because the action runs after this call has returned. Problems
    // found then are only logged, so true means the change was accepted, not that it loaded.
    if (!world_.requestEndOfFrameAction([this, name] { loadSceneNow(name); })) {
        Log::write("scene '" + name + "' refused: another scene change already waits for the end of this frame");
        return false;
    }
    return true;
}

bool SceneManager::loadScene(int buildIndex) {
    const auto& names = buildList();
    if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= names.size()) {
        Log::write("no scene at build index " + std::to_string(buildIndex));
        return false;
    }
    return loadScene(names[static_cast<std::size_t>(buildIndex)]);
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(const std::string& name) {
    auto operation = std::make_shared<SceneLoadOperation>();
    operation->name_ = name;
    operations_.push_back(operation);
    return operation;
}

void SceneManager::animate(double) {
    // Works on a copy, since a completion callback may call loadSceneAsync and grow operations_
    // during the loop. An operation added that way gets its first stage on the next frame.
    auto operations = operations_;
    for (auto& operation : operations) {
        advance(*operation);
    }
    std::erase_if(operations_, [](const auto& op) { return op->isDone(); });
}

// One stage a frame, so the frame loop (and a loading page) keeps running meanwhile.
void SceneManager::advance(SceneLoadOperation& operation) {
    if (operation.isDone()) {
        return;
    }
    switch (operation.stage_) {
    case 0: {
        auto file = AssetPaths::resolve(sceneFilePath(operation.name_));
        std::ifstream in(file ? *file : std::filesystem::path(), std::ios::binary);
        if (!file || !in) {
            Log::write("no scene named '" + operation.name_ + "'");
            operation.complete(true);
            return;
        }
        if (auto made = madeScene(operation.name_)) {
            // A made scene is already parsed, so it skips stage 1 and goes straight to waiting for
            // activation.
            operation.parsed_ = std::make_unique<nlohmann::json>(std::move(*made));
            operation.progress_ = 0.9f;
            operation.stage_ = 2;
            return;
        }
        std::stringstream buffer;
        buffer << in.rdbuf();
        operation.text_ = buffer.str();
        operation.progress_ = 0.3f;
        operation.stage_ = 1;
        return;
    }
    case 1: {
        operation.parsed_ = std::make_unique<nlohmann::json>();
        const auto problem = BoundedJsonParser::parse(operation.text_, *operation.parsed_);
        // The text is no longer needed once parsed, and the caller may hold the operation for
        // long.
        operation.text_.clear();
        if (problem) {
            Log::write("scene '" + operation.name_ + "' did not load: " + *problem);
            operation.complete(true);
            return;
        }
        operation.progress_ = 0.9f;
        operation.stage_ = 2;
        return;
    }
    default:
        // Stage 2 waits here for permission, and stage 3 means the switch is already requested;
        // without that test a second request could be made for the same operation.
        if (!operation.allowSceneActivation || operation.stage_ == 3) {
            return;
        }
        // The switch itself happens at the end of the frame, like any scene change; when another
        // change already holds this frame's end, this one waits for the next.
        auto keep = std::find_if(operations_.begin(), operations_.end(),
                                 [&](const auto& op) { return op.get() == &operation; });
        // The action needs shared ownership, not the plain reference, so that the operation still
        // exists when the frame ends even if the caller has dropped its pointer.
        std::shared_ptr<SceneLoadOperation> held = keep != operations_.end() ? *keep : nullptr;
        const bool taken = world_.requestEndOfFrameAction([this, held] {
            auto file = AssetPaths::resolve(sceneFilePath(held->name_));
            auto issues = switchTo(*held->parsed_, file ? file->string() : held->name_, held->name_);
            // Releases the document before the callbacks run; switchTo was its last user.
            held->parsed_.reset();
            held->complete(!issues.empty());
        });
        // When refused, the stage stays 2, so the next animate asks again.
        if (taken) {
            operation.stage_ = 3;
        }
        return;
    }
}

} // namespace platform
