#include "platform/scene/SceneLoader.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/core/Asset.h"
#include "platform/core/Log.h"
#include "platform/core/SceneSetting.h"
#include "platform/core/World.h"

namespace platform {
namespace {

using Json = nlohmann::json;

const std::set<std::string> kObjectKeys = {"id", "name", "tag", "active", "position", "rotation",
                                           "scale", "components", "children", "template"};
const std::set<std::string> kTemplateInstanceKeys = {"id", "name", "tag", "active", "position", "rotation", "scale",
                                                     "template"};
const std::set<std::string> kComponentKeys = {"type", "enabled", "fields"};
const std::set<std::string> kSceneKeys = {"name", "settings", "objects"};

std::string idText(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

std::map<std::string, std::shared_ptr<const Template>>& templateCache() {
    static std::map<std::string, std::shared_ptr<const Template>> cache;
    return cache;
}

// One pass over one file: builds its objects into WORLD without creation calls, collects
// every problem, and resolves references once all objects exist.
class LoadSession final : public FieldReadContext {
public:
    LoadSession(World& world, std::string file) : world_(world), file_(std::move(file)) {}

    std::vector<LoadIssue>& issues() { return issues_; }
    std::vector<GameObject*>& roots() { return roots_; }

    GameObject* buildObject(const Json& entry, GameObject* parent, const std::string& parentPath) {
        if (!entry.is_object()) {
            addIssue(parentPath, "", "", "an object entry must be a JSON object, got " + jsonTypeName(entry));
            return nullptr;
        }
        std::string name = entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>()
                                                                               : std::string("Object");
        std::string objectPath = parentPath.empty() ? name : parentPath + "/" + name;
        ObjectScope scope(*this, objectPath);
        if (entry.contains("template")) {
            return buildTemplateInstance(entry, parent, objectPath);
        }
        checkKeys(entry, kObjectKeys, "object key");
        GameObject& object = world_.createObject(name, parent);
        if (!parent) {
            roots_.push_back(&object);
        }
        applyObjectHeader(entry, object);
        if (entry.contains("components")) {
            const Json& components = entry["components"];
            if (!components.is_array()) {
                addIssue(objectPath, "", "components", "expected an array of components");
            } else {
                for (const Json& component : components) {
                    buildComponent(component, object);
                }
            }
        }
        if (entry.contains("children")) {
            const Json& children = entry["children"];
            if (!children.is_array()) {
                addIssue(objectPath, "", "children", "expected an array of objects");
            } else {
                for (const Json& child : children) {
                    buildObject(child, &object, objectPath);
                }
            }
        }
        return &object;
    }

    void resolveReferences() {
        for (auto& fixup : fixups_) {
            GameObject* target = findTarget(fixup);
            if (!target) {
                continue;
            }
            if (fixup.findComponent) {
                Component* component = fixup.findComponent(*target);
                if (!component) {
                    issues_.push_back(LoadIssue{file_, fixup.object, fixup.component, fixup.field,
                                                "object '" + idText(fixup.reference["ref"]) + "' has no " +
                                                    fixup.wanted});
                    continue;
                }
                fixup.assignComponent(component);
            } else {
                fixup.assignObject(target);
            }
        }
    }

    void applySettings(const Json& settings) {
        for (const auto& setting : SceneSettings::all()) {
            setting.reset(world_);
        }
        if (settings.is_null()) {
            return;
        }
        if (!settings.is_object()) {
            addIssue("", "", "settings", "expected an object");
            return;
        }
        for (const auto& [key, value] : settings.items()) {
            const SceneSetting* setting = SceneSettings::find(key);
            if (!setting) {
                addIssue("", "", "settings." + key, "unknown scene setting");
                continue;
            }
            FieldPath path(*this, key);
            setting->apply(world_, value, *this);
        }
    }

    void addIssue(const std::string& object, const std::string& component, const std::string& field,
                  const std::string& message) {
        issues_.push_back(LoadIssue{file_, object, component, field, message});
    }

    // --- FieldReadContext
    void error(const std::string& message) override {
        issues_.push_back(LoadIssue{file_, currentObject_, currentComponent_, fieldPath(), message});
    }
    void pushPath(const std::string& segment) override { path_.push_back(segment); }
    void popPath() override { path_.pop_back(); }

    void resolveObject(const Json& reference, std::function<void(GameObject*)> assign) override {
        if (!checkReference(reference)) {
            return;
        }
        fixups_.push_back(Fixup{reference, currentObject_, currentComponent_, fieldPath(), {}, {}, std::move(assign),
                                {}});
    }

    void resolveComponent(const Json& reference, const std::string& wantedTypeName,
                          std::function<Component*(GameObject&)> find,
                          std::function<void(Component*)> assign) override {
        if (!checkReference(reference)) {
            return;
        }
        fixups_.push_back(Fixup{reference, currentObject_, currentComponent_, fieldPath(), wantedTypeName,
                                std::move(find), {}, std::move(assign)});
    }

    std::shared_ptr<const Template> loadTemplate(const std::string& path) override {
        std::vector<LoadIssue> templateIssues;
        auto templ = SceneLoader::loadTemplate(path, templateIssues);
        if (!templ) {
            error("template '" + path + "' cannot be used");
            issues_.insert(issues_.end(), templateIssues.begin(), templateIssues.end());
        }
        return templ;
    }

    std::shared_ptr<const void> loadAsset(std::type_index type, const std::string& path) override {
        std::string problem;
        auto resource = AssetLoaders::load(type, path, problem);
        if (!resource && !problem.empty()) {
            error(problem);
        }
        return resource;
    }

private:
    struct Fixup {
        Json reference;
        std::string object, component, field;
        std::string wanted;
        std::function<Component*(GameObject&)> findComponent;
        std::function<void(GameObject*)> assignObject;
        std::function<void(Component*)> assignComponent;
    };

    class ObjectScope {
    public:
        ObjectScope(LoadSession& session, const std::string& object)
            : session_(session), saved_(session.currentObject_) {
            session_.currentObject_ = object;
        }
        ~ObjectScope() { session_.currentObject_ = saved_; }

    private:
        LoadSession& session_;
        std::string saved_;
    };

    std::string fieldPath() const {
        std::string text;
        for (const auto& segment : path_) {
            if (!text.empty() && segment.front() != '[') {
                text += '.';
            }
            text += segment;
        }
        return text;
    }

    void checkKeys(const Json& entry, const std::set<std::string>& allowed, const char* what) {
        for (const auto& [key, unused] : entry.items()) {
            if (!allowed.count(key)) {
                error(std::string("unknown ") + what + " '" + key + "'");
            }
        }
    }

    bool checkReference(const Json& reference) {
        if (!reference.is_object() || reference.size() != 1 || !reference.contains("ref") ||
            !(reference["ref"].is_string() || reference["ref"].is_number_integer())) {
            error("a reference is {\"ref\": ID} or null, got " + reference.dump());
            return false;
        }
        return true;
    }

    GameObject* findTarget(const Fixup& fixup) {
        auto it = ids_.find(idText(fixup.reference["ref"]));
        if (it == ids_.end()) {
            issues_.push_back(LoadIssue{file_, fixup.object, fixup.component, fixup.field,
                                        "dangling reference: no object has id '" + idText(fixup.reference["ref"]) +
                                            "'"});
            return nullptr;
        }
        return it->second;
    }

    void registerId(const Json& entry, GameObject& object) {
        if (!entry.contains("id")) {
            return;
        }
        const Json& id = entry["id"];
        if (!id.is_string() && !id.is_number_integer()) {
            error("an id is text or an integer, got " + jsonTypeName(id));
            return;
        }
        if (!ids_.emplace(idText(id), &object).second) {
            error("duplicate id '" + idText(id) + "'");
        }
    }

    void applyObjectHeader(const Json& entry, GameObject& object) {
        registerId(entry, object);
        if (entry.contains("name") && !entry["name"].is_string()) {
            error("object name must be text");
        }
        if (entry.contains("tag")) {
            std::string tag = object.tag();
            FieldPath path(*this, "tag");
            FieldCodec<std::string>::read(entry["tag"], tag, *this);
            object.setTag(tag);
        }
        Vec3 position = object.transform().localPosition();
        Quat rotation = object.transform().localRotation();
        Vec3 scaleValue = object.transform().localScale();
        if (entry.contains("position")) {
            FieldPath path(*this, "position");
            FieldCodec<Vec3>::read(entry["position"], position, *this);
        }
        if (entry.contains("rotation")) {
            FieldPath path(*this, "rotation");
            FieldCodec<Quat>::read(entry["rotation"], rotation, *this);
        }
        if (entry.contains("scale")) {
            FieldPath path(*this, "scale");
            FieldCodec<Vec3>::read(entry["scale"], scaleValue, *this);
        }
        object.transform().setLocalPosition(position);
        object.transform().setLocalRotation(rotation);
        object.transform().setLocalScale(scaleValue);
        if (entry.contains("active")) {
            bool active = true;
            FieldPath path(*this, "active");
            FieldCodec<bool>::read(entry["active"], active, *this);
            // Before any creation call: an inactive object's components wait for activation.
            object.setActive(active);
        }
    }

    GameObject* buildTemplateInstance(const Json& entry, GameObject* parent, const std::string& objectPath) {
        checkKeys(entry, kTemplateInstanceKeys, "key of a template instance");
        if (!entry["template"].is_string()) {
            error("template must be a path (text)");
            return nullptr;
        }
        auto templ = loadTemplate(entry["template"].get<std::string>());
        if (!templ) {
            return nullptr;
        }
        LoadSession inner(world_, templ->path());
        GameObject* object = inner.buildObject(templ->object(), parent, "");
        inner.resolveReferences();
        for (auto& issue : inner.issues()) {
            issue.object = objectPath + (issue.object.empty() ? "" : " > " + issue.object);
            issues_.push_back(issue);
        }
        if (!object) {
            return nullptr;
        }
        if (!parent) {
            roots_.push_back(object);
        }
        if (entry.contains("name") && entry["name"].is_string()) {
            object->setName(entry["name"].get<std::string>());
        }
        applyObjectHeader(entry, *object);
        return object;
    }

    void buildComponent(const Json& entry, GameObject& object) {
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
            error("a component is {\"type\": NAME, \"enabled\": BOOL, \"fields\": {...}}");
            return;
        }
        const std::string typeName = entry["type"].get<std::string>();
        const ComponentType* type = ComponentRegistry::instance().find(typeName);
        std::string savedComponent = currentComponent_;
        currentComponent_ = typeName;
        checkKeys(entry, kComponentKeys, "component key");
        if (!type) {
            error("unknown component type");
            currentComponent_ = savedComponent;
            return;
        }
        Component& component = world_.attachComponent(object, type->create(), *type, false);
        if (entry.contains("enabled")) {
            bool enabled = true;
            FieldPath path(*this, "enabled");
            FieldCodec<bool>::read(entry["enabled"], enabled, *this);
            world_.setComponentEnabled(component, enabled);
        }
        if (entry.contains("fields")) {
            const Json& fields = entry["fields"];
            if (!fields.is_object()) {
                error("fields must be an object");
            } else {
                void* target = type->toObject(&component);
                for (const auto& [key, value] : fields.items()) {
                    const FieldInfo* field = type->findField(key);
                    if (!field) {
                        FieldPath path(*this, key);
                        error("unknown field");
                        continue;
                    }
                    field->read(target, value, *this);
                }
            }
        }
        currentComponent_ = savedComponent;
    }

    World& world_;
    std::string file_;
    std::vector<LoadIssue> issues_;
    std::vector<GameObject*> roots_;
    std::map<std::string, GameObject*> ids_;
    std::vector<Fixup> fixups_;
    std::vector<std::string> path_;
    std::string currentObject_;
    std::string currentComponent_;
};

void discardAll(World& world, std::vector<GameObject*>& roots) {
    for (GameObject* root : roots) {
        world.discard(*root);
    }
    roots.clear();
}

} // namespace

std::unique_ptr<Json> SceneLoader::readJsonFile(const std::filesystem::path& file, LoadIssue& issue) {
    issue.file = file.string();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        issue.message = "cannot open the file";
        return nullptr;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    try {
        return std::make_unique<Json>(Json::parse(buffer.str()));
    } catch (const Json::parse_error& e) {
        // Say where, without echoing the file's bytes.
        issue.message = "malformed JSON at byte " + std::to_string(e.byte);
        return nullptr;
    }
}

LoadResult SceneLoader::buildScene(World& world, const Json& scene, const std::string& file) {
    LoadSession session(world, file);
    LoadResult result;
    if (!scene.is_object()) {
        session.addIssue("", "", "", "a scene file is a JSON object with \"objects\" and optional \"settings\"");
        result.issues = std::move(session.issues());
        return result;
    }
    for (const auto& [key, unused] : scene.items()) {
        if (!kSceneKeys.count(key)) {
            session.addIssue("", "", "", "unknown scene key '" + key + "'");
        }
    }
    if (scene.contains("objects")) {
        const Json& objects = scene["objects"];
        if (!objects.is_array()) {
            session.addIssue("", "", "objects", "expected an array of objects");
        } else {
            for (const Json& entry : objects) {
                session.buildObject(entry, nullptr, "");
            }
        }
    }
    session.resolveReferences();
    {
        // Settings are checked on a scratch world so the running scene keeps its own for now.
        World scratch;
        LoadSession settingsCheck(scratch, file);
        settingsCheck.applySettings(scene.contains("settings") ? scene["settings"] : Json(nullptr));
        session.issues().insert(session.issues().end(), settingsCheck.issues().begin(), settingsCheck.issues().end());
    }
    if (!session.issues().empty()) {
        discardAll(world, session.roots());
        result.issues = std::move(session.issues());
        return result;
    }
    result.roots = session.roots();
    return result;
}

void SceneLoader::activateScene(World& world, const Json& scene, const LoadResult& built) {
    LoadSession session(world, "");
    session.applySettings(scene.contains("settings") ? scene["settings"] : Json(nullptr));
    world.runCreation(built.roots);
}

LoadResult SceneLoader::loadScene(World& world, const Json& scene, const std::string& file) {
    LoadResult result = buildScene(world, scene, file);
    if (result.ok()) {
        activateScene(world, scene, result);
    }
    return result;
}

LoadResult SceneLoader::loadSceneFile(World& world, const std::filesystem::path& path) {
    LoadIssue issue;
    auto json = readJsonFile(path, issue);
    if (!json) {
        return LoadResult{{}, {issue}};
    }
    return loadScene(world, *json, path.string());
}

std::vector<LoadIssue> SceneLoader::validateFile(const std::filesystem::path& path) {
    LoadIssue issue;
    auto json = readJsonFile(path, issue);
    if (!json) {
        return {issue};
    }
    World scratch;
    if (json->is_object() && !json->contains("objects") && (json->contains("components") || json->contains("name"))) {
        LoadSession session(scratch, path.string());
        session.buildObject(*json, nullptr, "");
        session.resolveReferences();
        discardAll(scratch, session.roots());
        return std::move(session.issues());
    }
    // Nothing of a validation runs: the objects are dropped before any creation call.
    LoadResult result = buildScene(scratch, *json, path.string());
    discardAll(scratch, result.roots);
    return result.issues;
}

std::shared_ptr<const Template> SceneLoader::loadTemplate(const std::string& path, std::vector<LoadIssue>& issues) {
    auto& cache = templateCache();
    if (auto hit = cache.find(path); hit != cache.end()) {
        return hit->second;
    }
    auto file = AssetPaths::resolve(path);
    if (!file) {
        issues.push_back(LoadIssue{path, "", "", "", "template file not found under the asset folders"});
        return nullptr;
    }
    LoadIssue issue;
    auto json = readJsonFile(*file, issue);
    if (!json) {
        issue.file = path;
        issues.push_back(issue);
        return nullptr;
    }
    auto templ = std::make_shared<const Template>(path, std::move(*json));
    // Cached before the check so a template that names itself does not recurse forever.
    cache[path] = templ;
    World scratch;
    LoadSession session(scratch, path);
    session.buildObject(templ->object(), nullptr, "");
    session.resolveReferences();
    discardAll(scratch, session.roots());
    if (!session.issues().empty()) {
        cache.erase(path);
        issues.insert(issues.end(), session.issues().begin(), session.issues().end());
        return nullptr;
    }
    return templ;
}

void SceneLoader::clearTemplateCache() { templateCache().clear(); }

GameObject* SceneLoader::instantiate(World& world, const Template& templ, Vec3 position, Quat rotation,
                                     GameObject* parent) {
    LoadSession session(world, templ.path());
    GameObject* root = session.buildObject(templ.object(), parent, "");
    session.resolveReferences();
    if (!session.issues().empty() || !root) {
        Log::write("template could not be copied:\n" + describeIssues(session.issues()));
        discardAll(world, session.roots());
        if (root && parent) {
            world.discard(*root);
        }
        return nullptr;
    }
    root->transform().setPositionAndRotation(position, rotation);
    world.runCreation({root});
    return root;
}

} // namespace platform
