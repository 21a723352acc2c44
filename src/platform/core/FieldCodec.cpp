/*
 * Turns JSON level data into field values and back for the types whose codecs are not written
 * inline. A reader checks the type of the value it is given, reports a mismatch through the
 * context and leaves the field as it was. Object references are filled in later, by callbacks that
 * hold the field's address, so the field must neither move nor die before references resolve. The
 * EventHook reader builds on the component registry and the scalar codecs, and the record
 * functions at the end walk a field table for nested structs.
 */
#include "platform/core/FieldCodec.h"

#include <cmath>
#include <cstdlib>
#include <cxxabi.h>

#include "platform/core/Component.h"

namespace platform {
namespace {

// Fills out from an array of minCount to maxCount numbers and leaves any further slots alone,
// which is how callers supply defaults. out must have room for maxCount floats.
bool readNumbers(const Json& value, float* out, std::size_t minCount, std::size_t maxCount, FieldReadContext& context,
                 const char* what) {
    if (!value.is_array() || value.size() < minCount || value.size() > maxCount) {
        context.error(std::string("expected ") + what + ", got " + shortJson(value));
        return false;
    }
    // All elements are checked before the first is copied, so [1, "a", 3] reports one error and
    // writes nothing to out.
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_number()) {
            context.error(std::string("expected ") + what + ", got " + shortJson(value));
            return false;
        }
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        out[i] = value[i].get<float>();
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Takes #RRGGBB or #RRGGBBAA and sets out only when every digit is valid. For #FF8000 the pairs
// are 255, 128 and 0, giving 1, about 0.502 and 0, with alpha left at 1.
bool parseHexColor(const std::string& text, Color& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') {
        return false;
    }
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        int hi = hexDigit(text[i]);
        int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = Color{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

} // namespace

std::string componentTypeName(std::type_index type) {
    if (const ComponentType* registered = ComponentRegistry::instance().find(type)) {
        return registered->name;
    }
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If it fails, the
    // raw name is used instead.
    const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                           std::free);
    const std::string name = status == 0 ? demangled.get() : type.name();
    // The search for :: starts at the first '<' and runs backwards, so scopes inside template
    // arguments don't count: a::Slot<b::Item> becomes Slot<b::Item>. Without a '<', find gives
    // npos and the whole name is searched.
    const auto scope = name.rfind("::", name.find('<'));
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

std::string jsonTypeName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "an integer";
    case Json::value_t::number_float:
        return "a number";
    case Json::value_t::string:
        return "text";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    default:
        return "an unsupported value";
    }
}

void FieldCodec<bool>::read(const Json& value, bool& out, FieldReadContext& context) {
    if (!value.is_boolean()) {
        context.error("expected a bool, got " + jsonTypeName(value));
        return;
    }
    out = value.get<bool>();
}

void FieldCodec<int>::read(const Json& value, int& out, FieldReadContext& context) {
    if (!value.is_number_integer()) {
        context.error("expected an integer, got " + jsonTypeName(value));
        return;
    }
    auto wide = value.get<std::int64_t>();
    // An unsigned value above the int64 range wraps when read as int64: 18446744073709551615
    // becomes -1 and would pass the range test below. Unsigned values are therefore compared as
    // unsigned first.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())) {
        context.error("integer out of range: " + value.dump());
        return;
    }
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
        context.error("integer out of range: " + value.dump());
        return;
    }
    out = static_cast<int>(wide);
}

void FieldCodec<float>::read(const Json& value, float& out, FieldReadContext& context) {
    if (!value.is_number()) {
        context.error("expected a number, got " + jsonTypeName(value));
        return;
    }
    out = value.get<float>();
}

void FieldCodec<double>::read(const Json& value, double& out, FieldReadContext& context) {
    if (!value.is_number()) {
        context.error("expected a number, got " + jsonTypeName(value));
        return;
    }
    out = value.get<double>();
}

void FieldCodec<std::string>::read(const Json& value, std::string& out, FieldReadContext& context) {
    if (!value.is_string()) {
        context.error("expected text, got " + jsonTypeName(value));
        return;
    }
    out = value.get<std::string>();
}

void FieldCodec<Vec3>::read(const Json& value, Vec3& out, FieldReadContext& context) {
    float v[3];
    if (readNumbers(value, v, 3, 3, context, "a vector [x, y, z]")) {
        out = Vec3{v[0], v[1], v[2]};
    }
}

void FieldCodec<Color>::read(const Json& value, Color& out, FieldReadContext& context) {
    if (value.is_string()) {
        if (!parseHexColor(value.get<std::string>(), out)) {
            context.error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + shortJson(value));
        }
        return;
    }
    // Alpha starts at 1, so [r, g, b] gives an opaque colour. Array channels are taken as they
    // are, with neither the division by 255 that hex text gets nor any clamping.
    float c[4] = {1, 1, 1, 1};
    if (readNumbers(value, c, 3, 4, context, "a colour [r, g, b] or [r, g, b, a]")) {
        out = Color{c[0], c[1], c[2], c[3]};
    }
}

void FieldCodec<Quat>::read(const Json& value, Quat& out, FieldReadContext& context) {
    float v[3];
    if (readNumbers(value, v, 3, 3, context, "Euler angles [x, y, z] in degrees")) {
        out = Quat::euler(v[0], v[1], v[2]);
    }
}

void FieldCodec<Ref<GameObject>>::read(const Json& value, Ref<GameObject>& out, FieldReadContext& context) {
    if (value.is_null()) {
        out.reset();
        return;
    }
    // The callback captures the field by reference and runs after this function has returned, so
    // out has to stay at the same address until then. An explicit null needs no lookup and has
    // already cleared the reference above.
    context.resolveObject(value, [&out](GameObject* found) { out.reset(found); });
}

Json FieldCodec<Ref<GameObject>>::write(const Ref<GameObject>& value, const FieldWriteContext& context) {
    return context.objectReference(value.get());
}

void FieldCodec<TemplateRef>::read(const Json& value, TemplateRef& out, FieldReadContext& context) {
    if (value.is_null()) {
        out.reset();
        return;
    }
    if (!value.is_string()) {
        context.error("expected a template path (text), got " + jsonTypeName(value));
        return;
    }
    out = context.loadTemplate(value.get<std::string>());
}

namespace {

// Converts a listener's argument to the type its method expects, by running the scalar codec on a
// local that starts at zero, false or empty. A mismatch is reported and that starting value is
// returned, so the caller still gets an argument of the right kind. Objects come back as an empty
// Ref and arrive later through assignObject.
MethodArgument readArgument(const Json& value, ArgumentKind kind, FieldReadContext& context,
                            std::function<void(Ref<GameObject>)> assignObject) {
    switch (kind) {
    case ArgumentKind::None:
        if (!value.is_null()) {
            context.error("this method takes no argument");
        }
        return {};
    case ArgumentKind::Bool: {
        bool b = false;
        FieldCodec<bool>::read(value, b, context);
        return b;
    }
    case ArgumentKind::Int: {
        int i = 0;
        FieldCodec<int>::read(value, i, context);
        return i;
    }
    case ArgumentKind::Float: {
        float f = 0;
        FieldCodec<float>::read(value, f, context);
        return f;
    }
    case ArgumentKind::Text: {
        std::string s;
        FieldCodec<std::string>::read(value, s, context);
        return s;
    }
    case ArgumentKind::Object:
        if (!value.is_null()) {
            context.resolveObject(value, [assignObject](GameObject* found) { assignObject(Ref<GameObject>(found)); });
        }
        return Ref<GameObject>{};
    }
    return {};
}

} // namespace

void FieldCodec<EventHook>::read(const Json& value, EventHook& out, FieldReadContext& context) {
    if (!value.is_array()) {
        context.error("expected an array of listeners, got " + jsonTypeName(value));
        return;
    }
    // Starts from an empty hook, so reading twice does not double the listeners. This also drops
    // run-time listeners and restarts their ids at 1.
    out = EventHook{};
    for (std::size_t i = 0; i < value.size(); ++i) {
        FieldPath path(context, "[" + std::to_string(i) + "]");
        const Json& entry = value[i];
        if (!entry.is_object() || !entry.contains("target") || !entry.contains("component") ||
            !entry.contains("method")) {
            context.error("a listener is {\"target\": {\"ref\": ID}, \"component\": TYPE, \"method\": NAME"
                          "[, \"argument\": VALUE]}");
            continue;
        }
        for (const auto& [key, unused] : entry.items()) {
            if (key != "target" && key != "component" && key != "method" && key != "argument") {
                context.error("unknown listener key '" + shortText(key) + "'");
            }
        }
        if (!entry["component"].is_string() || !entry["method"].is_string()) {
            context.error("listener component and method must be text");
            continue;
        }
        const auto typeName = entry["component"].get<std::string>();
        const auto methodName = entry["method"].get<std::string>();
        // The hook keeps raw pointers to the type and its method, so later calls need no lookup by
        // name. The type's methods vector must not change after this.
        const ComponentType* type = ComponentRegistry::instance().find(typeName);
        if (!type) {
            context.error("unknown component type '" + shortText(typeName) + "'");
            continue;
        }
        const MethodInfo* method = type->findMethod(methodName);
        if (!method) {
            context.error("component type '" + shortText(typeName) + "' has no bindable method '" +
                          shortText(methodName) + "'");
            continue;
        }
        Json argument = entry.contains("argument") ? entry["argument"] : Json(nullptr);
        if (method->argument != ArgumentKind::None && argument.is_null()) {
            context.error("method '" + shortText(methodName) + "' needs an argument of type " +
                          argumentKindName(method->argument));
            continue;
        }
        // The position this listener will have once added. It differs from i after a skipped
        // entry: if entry 0 is refused, entry 1 gets index 0.
        std::size_t index = out.persistentListeners().size();
        EventHook::PersistentListener listener;
        listener.componentType = type;
        listener.method = method;
        // The callbacks hold the hook and an index rather than a pointer to the listener, since
        // later additions may reallocate the list and move it.
        EventHook* hook = &out;
        listener.argument = readArgument(argument, method->argument, context, [hook, index](Ref<GameObject> object) {
            hook->setPersistentArgument(index, object);
        });
        out.addPersistentListener(std::move(listener));
        // Asked for after the listener is in the list, so index is valid whenever the callback
        // runs.
        context.resolveObject(entry["target"],
                              [hook, index](GameObject* found) { hook->setPersistentTarget(index, found); });
    }
}

// Run-time listeners are plain functions with no name to write, so only the persistent ones
// appear. A listener whose argument is none of the types tested below gets no argument key.
Json FieldCodec<EventHook>::write(const EventHook& value, const FieldWriteContext& context) {
    Json array = Json::array();
    for (const auto& listener : value.persistentListeners()) {
        Json entry{{"target", context.objectReference(listener.target.get())},
                   {"component", listener.componentType ? listener.componentType->name : ""},
                   {"method", listener.method ? listener.method->name : ""}};
        if (const auto* b = std::get_if<bool>(&listener.argument)) {
            entry["argument"] = *b;
        } else if (const auto* i = std::get_if<int>(&listener.argument)) {
            entry["argument"] = *i;
        } else if (const auto* f = std::get_if<float>(&listener.argument)) {
            entry["argument"] = *f;
        } else if (const auto* s = std::get_if<std::string>(&listener.argument)) {
            entry["argument"] = *s;
        } else if (const auto* o = std::get_if<Ref<GameObject>>(&listener.argument)) {
            entry["argument"] = context.objectReference(o->get());
        }
        array.push_back(std::move(entry));
    }
    return array;
}

namespace detail {

// Sets the fields that value names and leaves the rest as they are, so omitted keys keep their
// defaults. record must point at the struct the field table was built for, because the void
// pointer carries no type to check.
void readRecordFields(const std::vector<FieldInfo>& fields, void* record, const Json& value, FieldReadContext& context) {
    if (!value.is_object()) {
        context.error("expected an object, got " + jsonTypeName(value));
        return;
    }
    for (const auto& [key, fieldValue] : value.items()) {
        auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& f) { return f.name == key; });
        if (it == fields.end()) {
            FieldPath path(context, key);
            context.error("unknown field");
            continue;
        }
        it->read(record, fieldValue, context);
    }
}

// Every field in the table is written, including those still at their defaults, keyed by the name
// readRecordFields looks for.
Json writeRecordFields(const std::vector<FieldInfo>& fields, const void* record, const FieldWriteContext& context) {
    Json object = Json::object();
    for (const auto& field : fields) {
        object[field.name] = field.write(record, context);
    }
    return object;
}

} // namespace detail

} // namespace platform
