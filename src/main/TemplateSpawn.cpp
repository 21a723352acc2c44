#include "main/TemplateSpawn.h"

#include "platform/core/Template.h"
#include "platform/math/Quat.h"
#include "platform/scene/Instantiate.h"

namespace Tessaro::main {

namespace {

// Templates are checked when loaded, so a rotation present is an array of three numbers.
platform::Quat ownRotationOf(const platform::Template& templ) {
    const auto rotation = templ.object().find("rotation");
    if (rotation == templ.object().end()) {
        return platform::Quat::identity();
    }
    return platform::Quat::euler((*rotation)[0].get<float>(), (*rotation)[1].get<float>(),
                                 (*rotation)[2].get<float>());
}

} // namespace

platform::GameObject* spawnWithOwnRotation(platform::World& world, const platform::TemplateRef& templ,
                                           platform::Vec3 position) {
    if (!templ) {
        return nullptr;
    }
    return platform::instantiate(world, templ, position, ownRotationOf(*templ));
}

} // namespace Tessaro::main
