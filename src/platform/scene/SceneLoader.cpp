/*
 * Builds game objects from scene and template JSON. A LoadSession makes the objects of one file
 * without running creation calls, records problems as issues instead of stopping, and queues
 * references until resolveReferences(), which must follow the last buildObject(). A template
 * contained in a file is built by an inner session with its own ids, whose issues are passed
 * outward. The SceneLoader functions then decide: with any issue the new objects are discarded,
 * otherwise settings or pose are applied and creation runs. Parsed templates are shared through
 * one process-wide cache.
 */
#include "platform/scene/SceneLoader.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/core/Asset.h"
#include "platform/core/Log.h"
#include "platform/core/SceneSetting.h"
#include "platform/core/ShortText.h"
#include "platform/core/World.h"
#include "platform/scene/BoundedJsonParser.h"

namespace platform {
namespace {

using Json = nlohmann::json;

const std::set<std::string> kObjectKeys = {"id", "name", "tag", "active", "position", "rotation",
                                           "scale", "components", "children", "template"};
// An instance can override the header of its template's root but not its contents: "components"
// and "children" beside "template" are reported as unknown keys instead of being silently dropped.
const std::set<std::string> kTemplateInstanceKeys = {"id", "name", "tag", "active", "position", "rotation", "scale",
                                                     "template"};
const std::set<std::string> kComponentKeys = {"type", "enabled", "fields"};
const std::set<std::string> kSceneKeys = {"name", "settings", "objects"};

// The number 7 and the text "7" give the same key, so either form of reference finds the object,
// and two objects using one form each count as duplicates.
std::string idText(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

// Keyed by the path as written in the data. Entries are shared pointers, so a template still held
// by a field outlives its removal from the cache.
std::map<std::string, std::shared_ptr<const Template>>& templateCache() {
    static std::map<std::string, std::shared_ptr<const Template>> cache;
    return cache;
}

// The templates whose objects are being built, outermost first. A template that meets
// itself in its own chain contains itself, and would be copied into itself forever.
using TemplateChain = std::vector<std::string>;

// Spells out a cycle: with the chain a, b, c and c containing b, FROM points at b and the result
// is "b -> c -> b".
std::string chainText(TemplateChain::const_iterator from, TemplateChain::const_iterator to, const std::string& last) {
    std::string text;
    for (auto it = from; it != to; ++it) {
        text += shortText(*it) + " -> ";
    }
    return text + shortText(last);
}

std::string componentNames(const GameObject& object) {
    if (object.components().empty()) {
        return "no components";
    }
    std::string names;
    for (const auto& component : object.components()) {
        names += (names.empty() ? "" : ", ") + component->componentType().name;
    }
    return names;
}

// Declared ahead because the two depend on each other: LoadSession loads templates through this
// function, which checks them with a LoadSession.
std::shared_ptr<const Template> loadTemplateWithin(const std::string& path, std::vector<LoadIssue>& issues,
                                                   const TemplateChain& chain);

// One pass over one file: builds its objects into WORLD without creation calls, collects
// every problem, and resolves references once all objects exist.
class LoadSession final : public FieldReadContext {
public:
    // FILE is used only to label issues. CHAIN is empty for a scene; for a template it ends with
    // the template's own path, so that direct self-containment is found as well.
    LoadSession(World& world, std::string file, TemplateChain chain = {})
        : world_(world), file_(std::move(file)), chain_(std::move(chain)) {}

    std::vector<LoadIssue>& issues() { return issues_; }
    std::vector<GameObject*>& roots() { return roots_; }

    // Returns null only when no object was made. An object with faulty parts is still built and
    // returned, so one load can report many problems; the caller has to look at issues() before
    // using the result.
    GameObject* buildObject(const Json& entry, GameObject* parent, const std::string& parentPath) {
        if (!entry.is_object()) {
            addIssue(parentPath, "", "", "an object entry must be a JSON object, got " + jsonTypeName(entry));
            return nullptr;
        }
        std::string name = entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>()
                                                                               : std::string("Object");
        std::string objectPath = (parentPath.empty() ? "" : parentPath + "/") + shortText(name);
        ObjectScope scope(*this, objectPath);
        // Branches off before createObject, because the inner session creates the object for an
        // instance; creating one here too would leave an extra empty object in the world.
        if (entry.contains("template")) {
            return buildTemplateInstance(entry, parent, objectPath);
        }
        checkKeys(entry, kObjectKeys, "object key");
        GameObject& object = world_.createObject(name, parent);
        // Only parentless objects are listed: discarding and creation start from the roots, and
        // children are reached through their parents.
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

    // Call once, after all objects of the file are built. A reference that fails is reported and
    // its field left unassigned, while the others are still resolved. Issues take their location
    // from the fixup, since the session's current object and path have moved on by now.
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
                                                "object '" + shortText(idText(fixup.reference["ref"])) + "' has no " +
                                                    fixup.wanted + ": it has " + componentNames(*target)});
                    continue;
                }
                fixup.assignComponent(component);
            } else {
                fixup.assignObject(target);
            }
        }
        checkComponents();
    }

    void applySettings(const Json& settings) {
        // Every setting is reset first, so that one the new scene does not mention falls back to
        // its default state rather than keeping the previous scene's value. Null settings
        // therefore still have an effect.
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
                addIssue("", "", "settings." + shortText(key), "unknown scene setting");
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
        // Field readers know only their message; the location comes from the session's current
        // object, component and path, which the build steps must keep up to date.
        issues_.push_back(LoadIssue{file_, currentObject_, currentComponent_, fieldPath(), message});
    }
    void pushPath(const std::string& segment) override { path_.push_back(shortText(segment)); }
    void popPath() override { path_.pop_back(); }

    void resolveObject(const Json& reference, std::function<void(GameObject*)> assign) override {
        if (!checkReference(reference)) {
            return;
        }
        // The target may stand later in the file, so it is not looked up yet. The reference and
        // the location are copied, but ASSIGN is kept as given: whatever it writes to must still
        // exist when resolveReferences() runs.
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

    // A template named by a field is copied at run time, not into this file: it starts a
    // chain of its own, and may name the file it is in.
    std::shared_ptr<const Template> loadTemplate(const std::string& path) override { return useTemplate(path, {}); }

    std::shared_ptr<const void> loadAsset(std::type_index type, const std::string& path) override {
        std::string problem;
        auto resource = AssetLoaders::load(type, path, problem);
        // A null resource without a problem text is handed back silently; only a text from the
        // loader makes the load fail.
        if (!resource && !problem.empty()) {
            error(problem);
        }
        return resource;
    }

private:
    // A component built by this session whose type checks its level data as a whole.
    struct Checked {
        // The reference can come back null, in which case the check is skipped. Object and type
        // are stored as text because the session has moved on when checks run.
        Ref<Component> component;
        std::string object, type;
    };

    // Gives a component's check a way to report by field name alone, adding the object and type
    // saved when the component was built.
    class ComponentCheck final : public LevelDataCheck {
    public:
        ComponentCheck(LoadSession& session, const Checked& checked) : session_(session), checked_(checked) {}
        void error(const std::string& field, const std::string& message) override {
            session_.addIssue(checked_.object, checked_.type, field, message);
        }

    private:
        LoadSession& session_;
        const Checked& checked_;
    };

    // After the references: the checks read them.
    void checkComponents() {
        // Runs even if some references failed, so a check can meet a reference field that was
        // never assigned.
        for (const Checked& checked : checked_) {
            if (const Component* component = checked.component.get()) {
                ComponentCheck check(*this, checked);
                component->componentType().checkLevelData(*component, check);
            }
        }
    }

    // An object reference fills only assignObject; a component reference fills wanted,
    // findComponent and assignComponent. Whether findComponent is set tells resolveReferences()
    // which kind it has.
    struct Fixup {
        Json reference;
        std::string object, component, field;
        std::string wanted;
        std::function<Component*(GameObject&)> findComponent;
        std::function<void(GameObject*)> assignObject;
        std::function<void(Component*)> assignComponent;
    };

    // Children are built inside their parent's scope, so the previous path is copied and put back
    // on every return; later errors of the parent would otherwise be blamed on its last child.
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
            // Index segments attach without a dot: "cubes", "[2]", "speed" become
            // "cubes[2].speed".
            if (!text.empty() && segment.front() != '[') {
                text += '.';
            }
            text += segment;
        }
        return text;
    }

    // An unknown key is an issue like any other and so fails the whole load, which keeps a
    // misspelled key from being ignored.
    void checkKeys(const Json& entry, const std::set<std::string>& allowed, const char* what) {
        for (const auto& [key, unused] : entry.items()) {
            if (!allowed.count(key)) {
                error(std::string("unknown ") + what + " '" + shortText(key) + "'");
            }
        }
    }

    bool checkReference(const Json& reference) {
        // {"ref": 7} and {"ref": "door"} pass; {"ref": 7.5} or a second key does not. Fixups index
        // "ref" without looking again, so no reference may be queued unless it passed here.
        if (!reference.is_object() || reference.size() != 1 || !reference.contains("ref") ||
            !(reference["ref"].is_string() || reference["ref"].is_number_integer())) {
            error("a reference is {\"ref\": ID} or null, got " + shortJson(reference));
            return false;
        }
        return true;
    }

    // Null, with the problem reported here, when PATH cannot be used as a template.
    std::shared_ptr<const Template> useTemplate(const std::string& path, const TemplateChain& chain) {
        // loadTemplateWithin tests the path too, but has no object or field to name; testing here
        // first puts the issue at the place that uses the path.
        if (const std::string problem = AssetPaths::pathProblem(path); !problem.empty()) {
            error("template path '" + shortText(path) + "' " + problem);
            return nullptr;
        }
        std::vector<LoadIssue> templateIssues;
        auto templ = loadTemplateWithin(path, templateIssues, chain);
        if (!templ) {
            // Two levels are reported: the field that names the template, then the template's own
            // issues under its own file.
            error("template '" + shortText(path) + "' cannot be used");
            issues_.insert(issues_.end(), templateIssues.begin(), templateIssues.end());
        }
        return templ;
    }

    GameObject* findTarget(const Fixup& fixup) {
        // Only ids registered in this session are searched. Objects inside a contained template
        // belong to the inner session, so a scene can refer to the instance by the id on its
        // entry, but not to the parts within it.
        auto it = ids_.find(idText(fixup.reference["ref"]));
        if (it == ids_.end()) {
            issues_.push_back(LoadIssue{file_, fixup.object, fixup.component, fixup.field,
                                        "dangling reference: no object has id '" +
                                            shortText(idText(fixup.reference["ref"])) + "'"});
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
        // emplace keeps the first object under an id, so references go to that one while the
        // duplicate makes the load fail anyway.
        if (!ids_.emplace(idText(id), &object).second) {
            error("duplicate id '" + shortText(idText(id)) + "'");
        }
    }

    // Runs once for a plain object and twice for an instance: first with the template's root entry
    // in the inner session, then with the instance's entry in the outer one.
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
        // Starting from the current values lets missing keys keep them: an instance that gives
        // only "position" keeps the rotation and scale its template set.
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
        auto templ = containedTemplate(entry["template"]);
        if (!templ) {
            return nullptr;
        }
        TemplateChain innerChain = chain_;
        innerChain.push_back(templ->path());
        // The inner session resolves its references before returning, so they bind to objects of
        // this copy. Two instances of one template can thus use the same ids without clashing.
        LoadSession inner(world_, templ->path(), std::move(innerChain));
        GameObject* object = inner.buildObject(templ->object(), parent, "");
        inner.resolveReferences();
        for (auto& issue : inner.issues()) {
            // The file stays the template's, while the object shows both places: an issue at
            // "Car/Wheel" in the instance "Road/Car 1" becomes "Road/Car 1 > Car/Wheel".
            issue.object = objectPath + (issue.object.empty() ? "" : " > " + issue.object);
            issues_.push_back(issue);
        }
        if (!object) {
            return nullptr;
        }
        if (!parent) {
            // The inner session listed this root only for itself and is about to go; without this
            // entry a failed load would leave the object in the world.
            roots_.push_back(object);
        }
        if (entry.contains("name") && entry["name"].is_string()) {
            object->setName(entry["name"].get<std::string>());
        }
        // Comes after the inner build so that the instance's values win, and registers the
        // instance's id in this session.
        applyObjectHeader(entry, *object);
        return object;
    }

    // The template a "template" key copies into this file; null, reported, when it cannot be.
    std::shared_ptr<const Template> containedTemplate(const Json& value) {
        FieldPath path(*this, "template");
        if (!value.is_string()) {
            error("template must be a path (text)");
            return nullptr;
        }
        const std::string templatePath = value.get<std::string>();
        // Has to precede the load: a template still being checked is already in the cache and
        // would be returned as if finished, and its copies would nest without end.
        if (auto seen = std::find(chain_.begin(), chain_.end(), templatePath); seen != chain_.end()) {
            error("template contains itself: " + chainText(seen, chain_.end(), templatePath));
            return nullptr;
        }
        return useTemplate(templatePath, chain_);
    }

    static bool hasComponentOf(const GameObject& object, const ComponentType& type) {
        const auto& components = object.components();
        return std::any_of(components.begin(), components.end(),
                           [&](const auto& component) { return type.isInstance(component.get()); });
    }

    void buildComponent(const Json& entry, GameObject& object) {
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
            error("a component is {\"type\": NAME, \"enabled\": BOOL, \"fields\": {...}}");
            return;
        }
        const std::string typeName = entry["type"].get<std::string>();
        const ComponentType* type = ComponentRegistry::instance().find(typeName);
        // Saved and restored by hand, so each return below this point has to put it back;
        // otherwise later errors of the object would name this component.
        std::string savedComponent = currentComponent_;
        currentComponent_ = shortText(typeName);
        // Done before the type is judged, so an entry of unknown type still has its misspelled
        // keys reported.
        checkKeys(entry, kComponentKeys, "component key");
        if (!type) {
            error("unknown component type");
            currentComponent_ = savedComponent;
            return;
        }
        // Tested before attaching, since afterwards the new component would find itself.
        if (type->onePerObject && hasComponentOf(object, *type)) {
            error("a second one on the object: it holds at most one, and only the first would be used");
            currentComponent_ = savedComponent;
            return;
        }
        Component& component = world_.attachComponent(object, type->create(), *type, false);
        if (type->checkLevelData) {
            checked_.push_back(Checked{Ref<Component>(&component), currentObject_, currentComponent_});
        }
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
                // Field readers take an untyped pointer, so the type itself has to supply the
                // address they expect; it need not equal the address of the Component base.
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
    TemplateChain chain_;
    std::vector<LoadIssue> issues_;
    std::vector<GameObject*> roots_;
    std::map<std::string, GameObject*> ids_;
    std::vector<Fixup> fixups_;
    std::vector<Checked> checked_;
    std::vector<std::string> path_;
    // Both are empty outside an object or component, and describe() then leaves those parts out.
    std::string currentObject_;
    std::string currentComponent_;
};

// The list is cleared as well, so that no caller goes on to use pointers to discarded objects.
void discardAll(World& world, std::vector<GameObject*>& roots) {
    world.discard(roots);
    roots.clear();
}

// Parsed and checked once, then cached. Cached before the check, so a template whose field
// names its own file finds it; a template that contains itself is caught by CHAIN instead.
std::shared_ptr<const Template> loadTemplateWithin(const std::string& path, std::vector<LoadIssue>& issues,
                                                   const TemplateChain& chain) {
    auto& cache = templateCache();
    // A hit has either passed its check or is being checked further up the call stack, so it is
    // returned without adding issues.
    if (auto hit = cache.find(path); hit != cache.end()) {
        return hit->second;
    }
    if (const std::string problem = AssetPaths::pathProblem(path); !problem.empty()) {
        issues.push_back(LoadIssue{"", "", "", "", "template path '" + shortText(path) + "' " + problem});
        return nullptr;
    }
    auto file = AssetPaths::resolve(path);
    if (!file) {
        issues.push_back(LoadIssue{shortText(path), "", "", "", "template file not found under the asset folders"});
        return nullptr;
    }
    LoadIssue issue;
    auto json = SceneLoader::readJsonFile(*file, issue);
    if (!json) {
        // Replaces the resolved disk path with the path as written in the data, the name other
        // issues of this template carry.
        issue.file = path;
        issues.push_back(issue);
        return nullptr;
    }
    auto templ = std::make_shared<const Template>(path, std::move(*json));
    cache[path] = templ;
    // A trial build in a throwaway world finds the template's problems at load time. Only the JSON
    // is kept; each later copy is built from it afresh.
    World scratch;
    TemplateChain innerChain = chain;
    innerChain.push_back(path);
    LoadSession session(scratch, path, std::move(innerChain));
    session.buildObject(templ->object(), nullptr, "");
    session.resolveReferences();
    discardAll(scratch, session.roots());
    if (!session.issues().empty()) {
        // Failures are not cached, so the next request reads the file again and reports its issues
        // again.
        cache.erase(path);
        issues.insert(issues.end(), session.issues().begin(), session.issues().end());
        return nullptr;
    }
    return templ;
}

} // namespace

std::unique_ptr<Json> SceneLoader::readJsonFile(const std::filesystem::path& file, LoadIssue& issue) {
    issue.file = file.string();
    std::error_code error;
    // A missing file passes this test and gets "cannot open the file" below. The overloads taking
    // an error code report failure without throwing.
    if (std::filesystem::exists(file, error) && !std::filesystem::is_regular_file(file, error)) {
        // A folder, a device or a pipe: reading one would fail, never end or block.
        issue.message = "not a regular file";
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        issue.message = "cannot open the file";
        return nullptr;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto json = std::make_unique<Json>();
    // The problem says where, without echoing the file's bytes.
    if (auto problem = BoundedJsonParser::parse(buffer.view(), *json)) {
        issue.message = *problem;
        return nullptr;
    }
    return json;
}

// Builds into WORLD beside whatever is there, without running creation calls or touching its
// settings. It is all or nothing: with any issue, the roots are discarded and the result holds
// only issues.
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
    // A scene without "objects" is accepted and simply has no roots.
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
        // Copied before the test below, so a bad setting also rejects the objects, and one load
        // reports both kinds of problem.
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

// Expects SCENE to be the one BUILT came from, and that build to be without issues: problems found
// here are not returned. Settings go first, so that creation calls already run under them. Being
// separate from buildScene, it lets a caller prepare a scene before switching to it.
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
    // Decides between the two file kinds by their keys: {"name": "Car", "components": []} is
    // checked as a template, {"name": "Town", "objects": []} as a scene.
    if (json->is_object() && !json->contains("objects") && (json->contains("components") || json->contains("name"))) {
        // No chain is passed, since chains hold asset paths and this is a disk path. A template
        // that contains itself is caught one level down, when it is loaded by its asset path.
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

// A null result comes with at least one entry added to ISSUES; on success nothing is added.
std::shared_ptr<const Template> SceneLoader::loadTemplate(const std::string& path, std::vector<LoadIssue>& issues) {
    return loadTemplateWithin(path, issues, {});
}

// Later loads read the files again. Templates already held elsewhere stay valid with their old
// content.
void SceneLoader::clearTemplateCache() { templateCache().clear(); }

GameObject* SceneLoader::instantiate(World& world, const Template& templ, Vec3 position, Quat rotation,
                                     GameObject* parent) {
    LoadSession session(world, templ.path(), {templ.path()});
    GameObject* root = session.buildObject(templ.object(), parent, "");
    session.resolveReferences();
    // Problems can appear even for a template that passed its check, because contained templates
    // are looked up again and may be reloaded from disk after the cache was cleared.
    if (!session.issues().empty() || !root) {
        Log::write("template could not be copied:\n" + describeIssues(session.issues()));
        discardAll(world, session.roots());
        // A root built under a parent is not in the session's roots, so discardAll misses it and
        // it is discarded here.
        if (root && parent) {
            world.discard(*root);
        }
        return nullptr;
    }
    // Overrides the position and rotation from the template's header, while its scale stays. It
    // precedes runCreation so that creation calls see the final pose.
    root->transform().setPositionAndRotation(position, rotation);
    world.runCreation({root});
    return root;
}

} // namespace platform
