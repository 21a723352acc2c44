#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/FieldContext.h"
#include "platform/core/MethodArgument.h"

namespace platform {

class Component;
template <class T>
struct FieldCodec;

// One field that level data may set: its name, its type as level data sees it, and how to
// read it from and write it to JSON. OBJECT is the described record or component.
struct FieldInfo {
    std::string name;
    std::string typeName;
    std::function<void(void* object, const Json& value, FieldReadContext& context)> read;
    std::function<Json(const void* object, const FieldWriteContext& context)> write;
};

// One method that level data may bind to buttons, event hooks and delayed calls.
struct MethodInfo {
    std::string name;
    ArgumentKind argument = ArgumentKind::None;
    std::function<void(Component& target, const MethodArgument& argument)> call;
};

namespace detail {

template <class A>
constexpr ArgumentKind argumentKindOf() {
    using Plain = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<Plain, bool>) {
        return ArgumentKind::Bool;
    } else if constexpr (std::is_same_v<Plain, int>) {
        return ArgumentKind::Int;
    } else if constexpr (std::is_same_v<Plain, float>) {
        return ArgumentKind::Float;
    } else if constexpr (std::is_same_v<Plain, std::string>) {
        return ArgumentKind::Text;
    } else if constexpr (std::is_same_v<Plain, GameObject*> || std::is_same_v<Plain, Ref<GameObject>>) {
        return ArgumentKind::Object;
    } else {
        static_assert(sizeof(A) == 0, "bound methods take none or one bool, int, float, text or object argument");
    }
}

template <class A>
decltype(auto) unpackArgument(const MethodArgument& argument) {
    using Plain = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<Plain, GameObject*>) {
        const auto* ref = std::get_if<Ref<GameObject>>(&argument);
        return ref ? ref->get() : static_cast<GameObject*>(nullptr);
    } else {
        const auto* value = std::get_if<Plain>(&argument);
        return value ? *value : Plain{};
    }
}

} // namespace detail

// Collects the fields and methods of T. Each reflected type has
//     static void describe(platform::Describer<T>& d) { d.field("Speed", &T::Speed); ... }
// and nothing else: no macros, no generated code.
template <class T>
class Describer {
public:
    template <class V>
    Describer& field(std::string name, V T::*member) {
        FieldInfo info;
        info.name = std::move(name);
        info.typeName = FieldCodec<V>::typeName();
        info.read = [member, fieldName = info.name](void* object, const Json& value, FieldReadContext& context) {
            FieldPath path(context, fieldName);
            FieldCodec<V>::read(value, static_cast<T*>(object)->*member, context);
        };
        info.write = [member](const void* object, const FieldWriteContext& context) {
            return FieldCodec<V>::write(static_cast<const T*>(object)->*member, context);
        };
        fields_.push_back(std::move(info));
        return *this;
    }

    // The fields of a base class come first, as declared by its own describe.
    template <class Base>
    Describer& base() {
        static_assert(std::is_base_of_v<Base, T>);
        Describer<Base> baseDescriber;
        Base::describe(baseDescriber);
        for (auto& info : baseDescriber.fields()) {
            FieldInfo wrapped = info;
            wrapped.read = [read = info.read](void* object, const Json& value, FieldReadContext& context) {
                read(static_cast<Base*>(static_cast<T*>(object)), value, context);
            };
            wrapped.write = [write = info.write](const void* object, const FieldWriteContext& context) {
                return write(static_cast<const Base*>(static_cast<const T*>(object)), context);
            };
            fields_.push_back(std::move(wrapped));
        }
        for (auto& method : baseDescriber.methods()) {
            methods_.push_back(method);
        }
        return *this;
    }

    template <class R>
    Describer& method(std::string name, R (T::*fn)()) {
        methods_.push_back(MethodInfo{std::move(name), ArgumentKind::None,
                                      [fn](Component& target, const MethodArgument&) {
                                          (static_cast<T&>(target).*fn)();
                                      }});
        return *this;
    }

    template <class R, class A>
    Describer& method(std::string name, R (T::*fn)(A)) {
        methods_.push_back(MethodInfo{std::move(name), detail::argumentKindOf<A>(),
                                      [fn](Component& target, const MethodArgument& argument) {
                                          (static_cast<T&>(target).*fn)(detail::unpackArgument<A>(argument));
                                      }});
        return *this;
    }

    std::vector<FieldInfo>& fields() { return fields_; }
    std::vector<MethodInfo>& methods() { return methods_; }

private:
    std::vector<FieldInfo> fields_;
    std::vector<MethodInfo> methods_;
};

template <class T>
concept Describable = requires(Describer<T>& d) { T::describe(d); };

// The fields of a record or component type, described once and kept.
template <Describable T>
const std::vector<FieldInfo>& fieldsOf() {
    static const std::vector<FieldInfo> fields = [] {
        Describer<T> describer;
        T::describe(describer);
        return std::move(describer.fields());
    }();
    return fields;
}

} // namespace platform
