#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include <nlohmann/json.hpp>

namespace platform {

class Component;
class ComponentType;
class GameObject;
class Template;

using Json = nlohmann::json;

// What a field codec may ask while it reads level data: report a problem at the current
// field, and resolve references, templates and assets. Reference resolutions are deferred
// until every object of the file exists; the context reports those that dangle.
class FieldReadContext {
public:
    virtual ~FieldReadContext() = default;

    virtual void error(const std::string& message) = 0;
    // Field path segments for nested records and arrays ("mainObjects", "[2]").
    virtual void pushPath(const std::string& segment) = 0;
    virtual void popPath() = 0;

    virtual void resolveObject(const Json& reference, std::function<void(GameObject*)> assign) = 0;
    // Finds on the referenced object a component that ACCEPTS says is of the wanted type.
    virtual void resolveComponent(const Json& reference, const std::string& wantedTypeName,
                                  std::function<Component*(GameObject&)> find,
                                  std::function<void(Component*)> assign) = 0;
    // Returns null (and has reported why) when the file is missing or bad.
    virtual std::shared_ptr<const Template> loadTemplate(const std::string& path) = 0;
    // Returns null (and has reported why) when the asset cannot be had.
    virtual std::shared_ptr<const void> loadAsset(std::type_index type, const std::string& path) = 0;
};

// What a field codec needs to write a value back out (summaries, docs).
class FieldWriteContext {
public:
    virtual ~FieldWriteContext() = default;
    virtual Json objectReference(const GameObject* object) const = 0;
    virtual Json componentReference(const Component* component) const = 0;
};

// Scoped path segment.
class FieldPath {
public:
    FieldPath(FieldReadContext& context, const std::string& segment) : context_(context) {
        context_.pushPath(segment);
    }
    ~FieldPath() { context_.popPath(); }
    FieldPath(const FieldPath&) = delete;
    FieldPath& operator=(const FieldPath&) = delete;

private:
    FieldReadContext& context_;
};

} // namespace platform
