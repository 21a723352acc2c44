/*
 * Maps each C++ field type to a FieldCodec specialization with three static functions: typeName()
 * for messages, read() from JSON and write() back to it. The primary template is declared but not
 * defined, so using a type with no codec fails to compile. Enums, vectors, records and component
 * references are covered by templates that build on other codecs or on tables supplied by the
 * type. read() may return before the value is complete, since references are assigned through
 * callbacks that keep the field's address.
 */
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/ComponentType.h"
#include "platform/core/EventHook.h"
#include "platform/core/FieldContext.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/ShortText.h"
#include "platform/core/Template.h"
#include "platform/math/Color.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace platform {

// How each kind of field reads from and writes to level data. A codec that meets a value of
// the wrong type reports it through the context and leaves the field at its default.

using TemplateRef = std::shared_ptr<const Template>;

// Enums name their values for level data with a function found by argument lookup:
//     inline std::span<const platform::EnumName<ClearMode>> enumNames(ClearMode) { return kClearModes; }
template <class E>
struct EnumName {
    const char* name;
    E value;
};

// Holds only for enums with a visible enumNames overload, which keeps other enums away from the
// codec below.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { enumNames(e); };

std::string jsonTypeName(const Json& value);

// The name level data knows a component type by; for a base type that is not registered
// itself, its C++ name without namespaces.
std::string componentTypeName(std::type_index type);

template <class T>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
    static std::string typeName() { return "bool"; }
    static void read(const Json& value, bool& out, FieldReadContext& context);
    static Json write(bool value, const FieldWriteContext&) { return value; }
};

template <>
struct FieldCodec<int> {
    static std::string typeName() { return "int"; }
    static void read(const Json& value, int& out, FieldReadContext& context);
    static Json write(int value, const FieldWriteContext&) { return value; }
};

template <>
struct FieldCodec<float> {
    static std::string typeName() { return "float"; }
    static void read(const Json& value, float& out, FieldReadContext& context);
    static Json write(float value, const FieldWriteContext&) { return value; }
};

template <>
struct FieldCodec<double> {
    static std::string typeName() { return "float"; }
    static void read(const Json& value, double& out, FieldReadContext& context);
    static Json write(double value, const FieldWriteContext&) { return value; }
};

template <>
struct FieldCodec<std::string> {
    static std::string typeName() { return "text"; }
    static void read(const Json& value, std::string& out, FieldReadContext& context);
    static Json write(const std::string& value, const FieldWriteContext&) { return value; }
};

template <>
struct FieldCodec<Vec3> {
    static std::string typeName() { return "vector3"; }
    static void read(const Json& value, Vec3& out, FieldReadContext& context);
    static Json write(Vec3 value, const FieldWriteContext&) { return Json::array({value.x, value.y, value.z}); }
};

template <>
struct FieldCodec<Color> {
    static std::string typeName() { return "colour"; }
    static void read(const Json& value, Color& out, FieldReadContext& context);
    static Json write(Color value, const FieldWriteContext&) {
        return Json::array({value.r, value.g, value.b, value.a});
    }
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quat> {
    static std::string typeName() { return "rotation"; }
    static void read(const Json& value, Quat& out, FieldReadContext& context);
    // The angles may differ from those once read in, since different Euler angles can describe the
    // same rotation.
    static Json write(Quat value, const FieldWriteContext& context) {
        return FieldCodec<Vec3>::write(value.eulerAngles(), context);
    }
};

template <NamedEnum E>
struct FieldCodec<E> {
    static std::string typeName() {
        std::string names = "enum(";
        bool first = true;
        // The E{} argument is there to pick the enumNames overload by type. With entries A and B
        // the result is enum(A|B).
        for (const auto& entry : enumNames(E{})) {
            names += (first ? "" : "|") + std::string(entry.name);
            first = false;
        }
        return names + ")";
    }
    static void read(const Json& value, E& out, FieldReadContext& context) {
        for (const auto& entry : enumNames(E{})) {
            // Takes the name or the underlying integer, but only one that is in the table, so an
            // unlisted number is reported rather than cast. The first match wins, and two names
            // may share a value.
            if ((value.is_string() && value.get<std::string>() == entry.name) ||
                (value.is_number_integer() && value.get<std::int64_t>() == static_cast<std::int64_t>(entry.value))) {
                out = entry.value;
                return;
            }
        }
        context.error("expected one of " + typeName() + ", got " + shortJson(value));
    }
    static Json write(E value, const FieldWriteContext&) {
        for (const auto& entry : enumNames(E{})) {
            if (entry.value == value) {
                return entry.name;
            }
        }
        // No name fits, so the bare number is written instead of dropping the value. If a value
        // has several names, the loop above returns the first.
        return static_cast<std::int64_t>(value);
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static std::string typeName() { return "array of " + FieldCodec<V>::typeName(); }
    static void read(const Json& value, std::vector<V>& out, FieldReadContext& context) {
        if (!value.is_array()) {
            context.error("expected an array, got " + jsonTypeName(value));
            return;
        }
        // Sized in full before any element is read: reference codecs keep the address of out[i]
        // for later, and growing the vector while reading could move the elements away from it. An
        // element of the wrong type stays at V{}, so positions still match the JSON array.
        out.assign(value.size(), V{});
        for (std::size_t i = 0; i < value.size(); ++i) {
            FieldPath path(context, "[" + std::to_string(i) + "]");
            FieldCodec<V>::read(value[i], out[i], context);
        }
    }
    static Json write(const std::vector<V>& values, const FieldWriteContext& context) {
        Json array = Json::array();
        for (const auto& v : values) {
            array.push_back(FieldCodec<V>::write(v, context));
        }
        return array;
    }
};

namespace detail {
// Not templates: a field table and a void pointer stand for the record type, so one body serves
// every record codec.
void readRecordFields(const std::vector<FieldInfo>& fields, void* record, const Json& value, FieldReadContext& context);
Json writeRecordFields(const std::vector<FieldInfo>& fields, const void* record, const FieldWriteContext& context);
} // namespace detail

// Nested records: plain structs with their own describe().
template <class R>
    requires(Describable<R> && !std::is_base_of_v<Component, R>)
struct FieldCodec<R> {
    static std::string typeName() { return "record"; }
    static void read(const Json& value, R& out, FieldReadContext& context) {
        detail::readRecordFields(fieldsOf<R>(), &out, value, context);
    }
    static Json write(const R& value, const FieldWriteContext& context) {
        return detail::writeRecordFields(fieldsOf<R>(), &value, context);
    }
};

template <>
struct FieldCodec<Ref<GameObject>> {
    static std::string typeName() { return "object reference"; }
    static void read(const Json& value, Ref<GameObject>& out, FieldReadContext& context);
    static Json write(const Ref<GameObject>& value, const FieldWriteContext& context);
};

template <class T>
    requires std::is_base_of_v<Component, T>
struct FieldCodec<Ref<T>> {
    static std::string typeName() { return "reference to a component"; }
    static void read(const Json& value, Ref<T>& out, FieldReadContext& context) {
        if (value.is_null()) {
            out.reset();
            return;
        }
        // The context's functions are virtual and so can't be templates on T. T goes in through
        // two callbacks instead, one that finds the component and one that stores it. The
        // static_cast back to T is right only because the first callback got the pointer from
        // getComponent<T>().
        context.resolveComponent(
            value, componentTypeName(typeid(T)),
            [](GameObject& object) -> Component* { return object.template getComponent<T>(); },
            [&out](Component* found) { out.reset(static_cast<T*>(found)); });
    }
    static Json write(const Ref<T>& value, const FieldWriteContext& context) {
        return context.componentReference(value.get());
    }
};

template <class T>
struct FieldCodec<Asset<T>> {
    static std::string typeName() { return "asset path"; }
    static void read(const Json& value, Asset<T>& out, FieldReadContext& context) {
        if (value.is_null()) {
            out = {};
            return;
        }
        if (!value.is_string()) {
            context.error("expected an asset path (text), got " + jsonTypeName(value));
            return;
        }
        // The path is kept even when loading fails and resource is null, so write() can still give
        // back what the level data said.
        out.path = value.get<std::string>();
        // loadAsset returns an untyped pointer and static_pointer_cast doesn't check it, so the
        // context must return a T when asked for typeid(T).
        out.resource = std::static_pointer_cast<const T>(context.loadAsset(typeid(T), out.path));
    }
    static Json write(const Asset<T>& value, const FieldWriteContext&) {
        return value.path.empty() ? Json(nullptr) : Json(value.path);
    }
};

template <>
struct FieldCodec<TemplateRef> {
    static std::string typeName() { return "template path"; }
    static void read(const Json& value, TemplateRef& out, FieldReadContext& context);
    static Json write(const TemplateRef& value, const FieldWriteContext&) {
        // Written from the loaded template, so a reference whose load failed comes out as null,
        // unlike an asset, which keeps its path.
        return value ? Json(value->path()) : Json(nullptr);
    }
};

template <>
struct FieldCodec<EventHook> {
    static std::string typeName() { return "event hook"; }
    // Replaces the whole hook and leaves its address with the context's callbacks, so the hook
    // must stay in place until references resolve.
    static void read(const Json& value, EventHook& out, FieldReadContext& context);
    static Json write(const EventHook& value, const FieldWriteContext& context);
};

} // namespace platform
