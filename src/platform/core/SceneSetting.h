#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/FieldCodec.h"

namespace platform {

class World;

// A key of a scene file's "settings" block (fog, ambient light, gravity, physics rate...).
// Each engine kind registers the keys it owns; the scene loader reads the value with the
// same field codecs as component fields and reports unknown keys.
struct SceneSetting {
    std::string key;
    std::string typeName;
    std::function<void(World& world, const Json& value, FieldReadContext& context)> apply;
    // The value a scene gets when its file does not set the key (applied before the file's).
    std::function<void(World& world)> reset;
};

class SceneSettings {
public:
    static void add(SceneSetting setting);
    static const SceneSetting* find(const std::string& key);
    static const std::vector<SceneSetting>& all();
};

// Registers a setting of type V from a static initialiser:
//     static const platform::RegisterSceneSetting<platform::Vec3> gravity{
//         "gravity", platform::Vec3{0, -9.81f, 0},
//         [](platform::World& w, const platform::Vec3& g) { w.system<PhysicsSystem>().setGravity(g); }};
template <class V>
class RegisterSceneSetting {
public:
    RegisterSceneSetting(std::string key, V defaultValue, std::function<void(World&, const V&)> apply) {
        SceneSetting setting;
        setting.key = std::move(key);
        setting.typeName = FieldCodec<V>::typeName();
        setting.apply = [apply, defaultValue](World& world, const Json& value, FieldReadContext& context) {
            V parsed = defaultValue;
            FieldPath path(context, "settings");
            FieldCodec<V>::read(value, parsed, context);
            apply(world, parsed);
        };
        setting.reset = [apply, defaultValue](World& world) { apply(world, defaultValue); };
        SceneSettings::add(std::move(setting));
    }
};

} // namespace platform
