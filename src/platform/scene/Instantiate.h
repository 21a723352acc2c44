#pragma once

#include "platform/core/FieldCodec.h"
#include "platform/scene/SceneLoader.h"

namespace platform {

// Makes a copy of a template (a TemplateRef field of level data) at a world pose.
// Returns null when the template is absent.
inline GameObject* instantiate(World& world, const TemplateRef& templ, Vec3 position, Quat rotation,
                               GameObject* parent = nullptr) {
    return templ ? SceneLoader::instantiate(world, *templ, position, rotation, parent) : nullptr;
}

// A copy at a world position that keeps the rotation written in the template file itself
// (identity when it names none): effects and markers that were authored facing a way.
inline GameObject* instantiateAt(World& world, const TemplateRef& templ, Vec3 position, GameObject* parent = nullptr) {
    if (!templ) {
        return nullptr;
    }
    // Templates are checked when loaded, so a rotation present is three numbers.
    const auto rotation = templ->object().find("rotation");
    const Quat own = rotation == templ->object().end()
                         ? Quat::identity()
                         : Quat::euler((*rotation)[0].get<float>(), (*rotation)[1].get<float>(),
                                       (*rotation)[2].get<float>());
    return SceneLoader::instantiate(world, *templ, position, own, parent);
}

} // namespace platform
