#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Reflection.h"

namespace platform {

class Component;

// Where a type's own level-data check reports a problem: at one of its fields, by name.
class LevelDataCheck {
public:
    virtual ~LevelDataCheck() = default;
    virtual void error(const std::string& field, const std::string& message) = 0;
};

// Which lifecycle calls a type overrides, so the world only dispatches to those that listen.
struct LifecycleFlags {
    bool update = false;
    bool lateUpdate = false;
};

// Everything the engine knows about one component type: its name in level data, how to make
// one, its fields and bindable methods. One registry serves the scene loader, event hooks,
// delayed calls by name and the level validator.
class ComponentType {
public:
    std::string name;
    std::type_index type = typeid(void);
    std::uint32_t id = 0; // position in the registry
    std::function<std::unique_ptr<Component>()> create;
    std::function<void*(Component*)> toObject; // to the pointer the fields were described on
    std::function<bool(const Component*)> isInstance;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    LifecycleFlags flags;
    // What no single field can check (a mode and the reference it needs); empty for most
    // types. Run by the scene loader once every reference of the file is resolved, before
    // any creation call, so a bad file is refused with the field named.
    std::function<void(const Component&, LevelDataCheck&)> checkLevelData;
    bool onePerObject = false; // level data may give an object at most one

    const FieldInfo* findField(std::string_view fieldName) const;
    const MethodInfo* findMethod(std::string_view methodName) const;
};

class ComponentRegistry {
public:
    static ComponentRegistry& instance();

    const ComponentType* find(std::string_view name) const;
    const ComponentType* find(std::type_index type) const;
    const std::vector<std::unique_ptr<ComponentType>>& all() const { return types_; }

    ComponentType& add(std::unique_ptr<ComponentType> type);

private:
    std::vector<std::unique_ptr<ComponentType>> types_;
};

template <class T>
const ComponentType& componentTypeOf();

} // namespace platform
