#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "platform/core/Assert.h"
#include "platform/core/ComponentType.h"
#include "platform/core/FieldCodec.h"

namespace platform {

class Component;

namespace detail {

// A type overrides a lifecycle call when naming it through T finds T's own declaration.
template <class T>
LifecycleFlags lifecycleFlagsOf() {
    LifecycleFlags flags;
    flags.update = !std::is_same_v<decltype(&T::onUpdate), void (Component::*)()>;
    flags.lateUpdate = !std::is_same_v<decltype(&T::onLateUpdate), void (Component::*)()>;
    return flags;
}

} // namespace detail

// Registers component type T under NAME, its name in level data. One per type, in the
// type's .cpp file:
//     static const platform::RegisterComponent<MainLine> registration{"MainLine"};
// T is default-constructible (the constructor gives the defaults) and, when it has fields
// or methods for level data, has a static describe(platform::Describer<T>&). A type whose
// fields must agree with each other has void checkLevelData(platform::LevelDataCheck&) const,
// which reports through the check what the scene loader then refuses. A type the
// engine or the game looks up as the one on its object registers OnePerObject, so level data
// that gives an object two of it is refused instead of the second being silently ignored.
enum class Multiplicity { Many, OnePerObject };

template <class T>
class RegisterComponent {
public:
    explicit RegisterComponent(std::string name, Multiplicity multiplicity = Multiplicity::Many) {
        static_assert(std::is_base_of_v<Component, T>);
        auto type = std::make_unique<ComponentType>();
        type->name = std::move(name);
        type->type = typeid(T);
        type->create = [] { return std::unique_ptr<Component>(new T()); };
        type->toObject = [](Component* component) -> void* { return static_cast<T*>(component); };
        type->isInstance = [](const Component* component) { return dynamic_cast<const T*>(component) != nullptr; };
        if constexpr (Describable<T>) {
            Describer<T> describer;
            T::describe(describer);
            type->fields = std::move(describer.fields());
            type->methods = std::move(describer.methods());
        }
        if constexpr (requires(const T& component, LevelDataCheck& check) { component.checkLevelData(check); }) {
            type->checkLevelData = [](const Component& component, LevelDataCheck& check) {
                static_cast<const T&>(component).checkLevelData(check);
            };
        }
        type->flags = detail::lifecycleFlagsOf<T>();
        type->onePerObject = multiplicity == Multiplicity::OnePerObject;
        ComponentRegistry::instance().add(std::move(type));
    }
};

template <class T>
const ComponentType& componentTypeOf() {
    static const ComponentType* type = ComponentRegistry::instance().find(typeid(T));
    check(type != nullptr, "component type used before it was registered");
    return *type;
}

} // namespace platform
