/*
 * Keeps the registered component types and finds them, their fields and their methods by linear
 * search, giving null when nothing matches. The registry owns each type through a unique_ptr, so
 * pointers to types stay good while the list grows.
 */
#include "platform/core/ComponentType.h"

#include <algorithm>

#include "platform/core/Assert.h"

namespace platform {

const FieldInfo* ComponentType::findField(std::string_view fieldName) const {
    auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& f) { return f.name == fieldName; });
    // Points into the vector itself, so adding to fields afterwards can leave it dangling.
    return it == fields.end() ? nullptr : &*it;
}

const MethodInfo* ComponentType::findMethod(std::string_view methodName) const {
    auto it = std::find_if(methods.begin(), methods.end(), [&](const MethodInfo& m) { return m.name == methodName; });
    return it == methods.end() ? nullptr : &*it;
}

ComponentRegistry& ComponentRegistry::instance() {
    static ComponentRegistry registry;
    return registry;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
    for (const auto& type : types_) {
        if (type->name == name) {
            return type.get();
        }
    }
    return nullptr;
}

const ComponentType* ComponentRegistry::find(std::type_index type) const {
    for (const auto& entry : types_) {
        if (entry->type == type) {
            return entry.get();
        }
    }
    return nullptr;
}

ComponentType& ComponentRegistry::add(std::unique_ptr<ComponentType> type) {
    check(find(type->name) == nullptr, "component type registered twice: " + type->name);
    // Taken before the push, so the id equals the index: the first type gets 0, the next 1.
    type->id = static_cast<std::uint32_t>(types_.size());
    types_.push_back(std::move(type));
    return *types_.back();
}

} // namespace platform
